// What the source, controls, renderer and detector tests share: the media files made at
// build time (DSLIB_MEDIA_DIR) with what ffprobe said of them, and graph helpers.
#pragma once

#include <gtest/gtest.h>

#include "DSLibGraph.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dslibtest {

// The bound of a wait for a graph, a worker thread or a station to get somewhere: only a hang
// reaches it (Wine can take many seconds to build or run a graph on a machine loaded several
// times over). The test's time-out ends a test that no longer moves.
constexpr DWORD kHangGuardMs = 180000;

inline std::wstring WinPath(const std::string& linuxPath)
{
    std::wstring w = L"Z:";
    for (char c : linuxPath)
        w += c == '/' ? L'\\' : (wchar_t)(unsigned char)c;
    return w;
}

inline std::wstring Media(const char* name) { return WinPath(std::string(DSLIB_MEDIA_DIR) + "/" + name); }

struct Probe {
    int channels = 0;
    int rate = 0;
    double seconds = 0;          // the container's
    double decodedSeconds = 0;   // of the samples ffmpeg decodes
    // Whether a duration is within 10 ms of either.
    bool Matches(double duration) const
    {
        return std::fabs(duration - seconds) <= 0.010 || std::fabs(duration - decodedSeconds) <= 0.010;
    }
};

// What ffprobe said of a media file when it was made.
inline Probe ProbeOf(const char* name)
{
    std::ifstream in(std::string(DSLIB_MEDIA_DIR) + "/probe.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string file;
        Probe p;
        if (fields >> file >> p.channels >> p.rate >> p.seconds >> p.decodedSeconds && file == name)
            return p;
    }
    ADD_FAILURE() << "no ffprobe line for " << name;
    return {};
}

template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(const Ptr&) = delete;
    Ptr& operator=(const Ptr&) = delete;
    ~Ptr() { Reset(); }
    void Reset()
    {
        if (p != nullptr)
            p->Release();
        p = nullptr;
    }
    T** operator&() { Reset(); return &p; }
    void** ppv() { Reset(); return reinterpret_cast<void**>(&p); }
    T* operator->() const { return p; }
    operator T*() const { return p; }
    T* p = nullptr;
};

inline std::string Narrow(const wchar_t* text)
{
    std::string s;
    for (; text != nullptr && *text; ++text)
        s += (char)*text;
    return s;
}

// The names of the filters in a graph, sorted.
inline std::vector<std::string> FilterNames(IFilterGraph* graph)
{
    std::vector<std::string> names;
    Ptr<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(&filters)))
        return names;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        FILTER_INFO info = {};
        filter->QueryFilterInfo(&info);
        names.push_back(Narrow(info.achName));
        if (info.pGraph != nullptr)
            info.pGraph->Release();
        filter->Release();
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The output pins of a graph that are not connected (one reference each).
inline std::vector<IPin*> OpenOutputPins(IFilterGraph* graph)
{
    std::vector<IPin*> open;
    Ptr<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(&filters)))
        return open;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        Ptr<IEnumPins> pins;
        if (SUCCEEDED(filter->EnumPins(&pins))) {
            IPin* pin = nullptr;
            while (pins->Next(1, &pin, nullptr) == S_OK) {
                PIN_DIRECTION dir;
                IPin* peer = nullptr;
                if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == PINDIR_OUTPUT && pin->ConnectedTo(&peer) != S_OK) {
                    open.push_back(pin);
                    continue;
                }
                if (peer != nullptr)
                    peer->Release();
                pin->Release();
            }
        }
        filter->Release();
    }
    return open;
}

class ComTest : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void TearDown() override { CoUninitialize(); }
};

} // namespace dslibtest
