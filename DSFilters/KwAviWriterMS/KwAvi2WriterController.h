// The writer controller: owns the stream objects, the current file writer and the
// frame-rate settings, and runs the thread that interleaves the streams into the file.
//
// Locks: the filter lock (taken by the callers) before the settings lock or the stream
// lock; the settings lock before the stream lock where both are needed. The writer thread
// takes neither of the two: it reads the stream array without a lock (the array only
// changes while no thread runs) and takes the stream objects' own locks, one at a time,
// and the file writer's locks. So no lock of the controller is held while its thread is
// joined.
#pragma once
#include <windows.h>
#include <strmif.h>

#include "Avi2Streams.h"
#include "Avi2WriterHost.h"
#include "BaseFileWriter.h"
#include "DSFThread.h"

#include <string>
#include <vector>

class CKwAviWriterMSFilter;
class CWmfProfileGenerator;

class CKwAvi2WriterController : public CDSFThread, public IKwAvi2WriterHost {
public:
    // Frame rates strictly between these are accepted from the source or the user.
    static constexpr double kMinFrameRate = 0.1;
    static constexpr double kMaxFrameRate = 121.0;

    explicit CKwAvi2WriterController(CKwAviWriterMSFilter* filter);
    ~CKwAvi2WriterController() override;

    HRESULT SetOutputMode(int mode);
    int GetOutputMode();
    HRESULT SetFileName(LPCWSTR name);
    std::wstring GetFileName();
    HRESULT SetMode(int mode);
    HRESULT GetMode(int* mode);

    HRESULT AddStream(const AM_MEDIA_TYPE* mt, int inputIndex, LONGLONG duration, LONGLONG stop);
    CKwAvi2BaseStream* FindStream(int kind, int inputIndex);
    HRESULT StopAndClear();
    HRESULT StartWriting(BOOL reopen);
    // Slot 18 of the extended interface: stop the thread, finalise and drop the writer.
    HRESULT StopWriting();
    // No writer thread takes from the streams: their producers never wait for room.
    void ReleaseProducers();

    HRESULT SetFrameRate(double fps);
    double GetFrameRate();

    // Windows Media profile calls.
    HRESULT ResetProfile();
    HRESULT GetStreamConfigCount(int* count);
    HRESULT SetVideoStreamConfig(const void* config);
    HRESULT SetAudioStreamConfig(const void* config);
    HRESULT ProfileReserved1();
    HRESULT ProfileReserved2(void* arg);

    // The current writer's values, under the settings lock; false without a writer.
    HRESULT SetMaxVolumeSize(LONGLONG bytes);
    bool GetMaxVolumeSize(LONGLONG* bytes);
    bool GetBytesWritten(LONGLONG* bytes);
    bool GetFramesWritten(LONGLONG* frames);
    bool GetPosition(LONGLONG* position);

    // True while the writer thread runs (an ended thread is joined here).
    bool IsWriting() { return IsRunning(); }
    // True once a writer thread was started since the last ResetRunFlag.
    bool ThreadStartedThisRun() const { return m_threadStarted; }
    void ResetRunFlag() { m_threadStarted = false; }

    // IKwAvi2WriterHost (called on the writer thread and by the file writers)
    int GetStreamCount() override;
    CKwAvi2BaseStream* GetStream(int i) override;
    CKwAvi2BaseStream* FindStreamByKind(int kind, int n) override;
    Avi2FrameRateSettings GetFrameRateSettings() override;

protected:
    DWORD ThreadProc() override;
    DWORD OnThreadExit(DWORD result) override;

private:
    void FrameRateFromSource(LONGLONG avgTimePerFrame);
    HRESULT WriteOne(CKwAvi2BaseStream* stream, int index);
    bool AnotherStreamIsFull(size_t waiting);
    void DeleteWriter();
    HRESULT ProfileState();
    CWmfProfileGenerator* WmGenerator();   // the Windows Media writer's, or null

    volatile bool m_stop = false;
    CRITICAL_SECTION m_settingsLock;
    std::vector<CKwAvi2BaseStream*> m_streams;
    CRITICAL_SECTION m_streamLock;
    Avi2FrameRateSettings m_rate;
    CKwAviWriterMSFilter* m_filter;
    int m_outputMode = kModeAvi;
    CBaseFileWriter* m_writer = nullptr;
    volatile bool m_threadStarted = false;

    static constexpr int kModeAvi = 1;
};
