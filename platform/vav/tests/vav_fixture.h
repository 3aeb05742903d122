// Shared pieces of the component tests: the server registered in this prefix, a sine.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "VavComponents.h"

namespace vavtest {

// The bound of a wait for a device, a thread or a child process to get somewhere: only a hang
// reaches it (on a machine loaded several times over such a step can take many seconds). The
// test's time-out ends a test that no longer moves.
constexpr DWORD kHangGuardMs = 180000;

inline std::string ServerPath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\') + 1) + "kwvav.dll";
}

// Registers the server through its own entry (regsvr32 is tested on its own).
inline HRESULT RegisterServer()
{
    HMODULE m = LoadLibraryA(ServerPath().c_str());
    if (!m) return HRESULT_FROM_WIN32(GetLastError());
    auto reg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(m, "DllRegisterServer"));
    HRESULT hr = reg ? reg() : E_FAIL;
    FreeLibrary(m);
    return hr;
}

class ComTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(S_OK, RegisterServer()); }
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override { OleUninitialize(); }
};

// Interleaved 16-bit sine of `hz` at `rate`, `frames` frames of `channels`.
inline std::vector<short> Sine(double hz, int rate, int frames, int channels, double amp = 0.8)
{
    std::vector<short> s(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[size_t(i) * size_t(channels) + size_t(c)] =
                short(std::lround(amp * 32767.0 * std::sin(2.0 * 3.14159265358979 * hz * i / rate)));
    return s;
}

inline SAFEARRAY* ToArray(const std::vector<short>& v)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_I2, 0, ULONG(v.size()));
    void* p = nullptr;
    SafeArrayAccessData(psa, &p);
    memcpy(p, v.data(), v.size() * sizeof(short));
    SafeArrayUnaccessData(psa);
    return psa;
}

inline long GetSlot(IUnknown* p, int putSlot)
{
    long v = -12345;
    EXPECT_EQ(S_OK, VavCallSlot(p, putSlot - 1, &v)) << "get of slot " << putSlot;
    return v;
}

// The Ogg module's check bytes let the system's file reader tell an Ogg file; the prefix is
// shared with other tests, so it is registered only around a test.
class OggRegistration {
public:
    OggRegistration()
    {
        m_module = LoadLibraryA((ServerPath().substr(0, ServerPath().rfind('\\') + 1) + "KwOggVorbisEncoder.ax").c_str());
        auto reg = m_module ? reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(m_module, "DllRegisterServer"))
                            : nullptr;
        EXPECT_TRUE(reg && reg() == S_OK);
    }
    ~OggRegistration()
    {
        auto unreg = m_module ? reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(m_module, "DllUnregisterServer"))
                              : nullptr;
        if (unreg)
            unreg();
        if (m_module)
            FreeLibrary(m_module);
    }

private:
    HMODULE m_module = nullptr;
};

}  // namespace vavtest
