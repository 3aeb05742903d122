// What the tests share with the test-double module: the call log of the MPEG-4 video decoder
// double (its settings calls in order) and the class ids of the decoder doubles.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {5B0D7C41-93E2-4C9B-8E57-1F2A6D3C8B14}
inline constexpr IID IID_IDSLibDoubleCallLog = {0x5b0d7c41, 0x93e2, 0x4c9b, {0x8e, 0x57, 0x1f, 0x2a, 0x6d, 0x3c, 0x8b, 0x14}};

struct DSLibDoubleCall {
    LONG option;
    DWORD record[11];
    LONG reserved;
};

struct IDSLibDoubleCallLog : public IUnknown {
    // Copies up to max calls; the number made so far comes back in count.
    virtual HRESULT STDMETHODCALLTYPE GetCalls(DSLibDoubleCall* calls, int max, int* count) = 0;
};
