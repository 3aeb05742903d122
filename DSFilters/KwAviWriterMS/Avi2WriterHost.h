// What the file writers read of their owner (the writer controller): its streams and its
// frame-rate settings.
#pragma once
#include <windows.h>

class CKwAvi2BaseStream;

struct Avi2FrameRateSettings {
    double frameRate = 25.0;
    bool fallback = true;            // the default rate is in use
    LONGLONG frameDuration = 400000; // 100-ns units
    bool valid = false;              // a rate from the source or the user is in use
    bool user = false;               // the rate was set through the interface
};

class IKwAvi2WriterHost {
public:
    virtual int GetStreamCount() = 0;
    virtual CKwAvi2BaseStream* GetStream(int i) = 0;
    // The n-th stream (from 0) of a kind, or null.
    virtual CKwAvi2BaseStream* FindStreamByKind(int kind, int n) = 0;
    virtual Avi2FrameRateSettings GetFrameRateSettings() = 0;

protected:
    ~IKwAvi2WriterHost() = default;
};
