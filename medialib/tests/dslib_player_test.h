// What the universal source, universal player and batch player tests share: the files made by
// make_player_fixtures.sh, and the test-double module's classes made known to this process
// only (never written to the registry).
#pragma once

#include "dslib_media_test.h"
#include "DSLibFiltersManager.h"
#include "doubles/dslib_doubles.h"

#include <initializer_list>
#include <vector>

namespace dslibtest {

inline std::wstring Player(const char* name) { return WinPath(std::string(DSLIB_PLAYER_DIR) + "/" + name); }

// {D7801C28-9C1A-4BAB-A5E7-8F3FE5E7B9E6}, {831C2957-6E7F-4239-B2EC-A4E4F042BCBC},
// {38783D76-2FCA-4CDF-B949-EE17254EF217}: the DivX decoder's, MPEG-4 decoder's and MP4
// source's rows of the filter table.
inline constexpr CLSID kDivxDecoderRow = {0xd7801c28, 0x9c1a, 0x4bab, {0xa5, 0xe7, 0x8f, 0x3f, 0xe5, 0xe7, 0xb9, 0xe6}};
inline constexpr CLSID kMpeg4DecoderRow = {0x831c2957, 0x6e7f, 0x4239, {0xb2, 0xec, 0xa4, 0xe4, 0xf0, 0x42, 0xbc, 0xbc}};
inline constexpr CLSID kMp4SourceRow = {0x38783d76, 0x2fca, 0x4cdf, {0xb9, 0x49, 0xee, 0x17, 0x25, 0x4e, 0xf2, 0x17}};

class InProcessDoubles {
public:
    InProcessDoubles(std::initializer_list<CLSID> classes)
    {
        HMODULE module = LoadLibraryA(CDSLibFiltersManager::GetProgramFolder() + "DSLibTestDoubles.ax");
        auto get = module == nullptr ? nullptr
                                     : reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
                                           GetProcAddress(module, "DllGetClassObject"));
        ok = get != nullptr;
        for (const CLSID& clsid : classes) {
            IClassFactory* factory = nullptr;
            DWORD cookie = 0;
            if (ok && SUCCEEDED(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))) &&
                SUCCEEDED(CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
                m_entries.push_back({factory, cookie});
            } else {
                ok = false;
                if (factory != nullptr)
                    factory->Release();
            }
        }
    }
    ~InProcessDoubles()
    {
        // The module stays loaded: filters made from it may be released late.
        for (const Entry& e : m_entries) {
            CoRevokeClassObject(e.cookie);
            e.factory->Release();
        }
    }
    bool ok = false;

private:
    struct Entry {
        IClassFactory* factory;
        DWORD cookie;
    };
    std::vector<Entry> m_entries;
};

// The graph's filter of that name (one reference), or null.
inline IBaseFilter* FindFilter(IFilterGraph* graph, const wchar_t* name)
{
    IBaseFilter* filter = nullptr;
    return SUCCEEDED(graph->FindFilterByName(name, &filter)) ? filter : nullptr;
}

} // namespace dslibtest
