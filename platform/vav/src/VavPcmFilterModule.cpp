// The format object's PCM filters, created through the class factory of their module
// "KwVavPcm.ax", loaded once by its full path from the program's folder.
#include "VavPcmFilterModule.h"

#include <DSLibFiltersManager.h>

#include <mutex>

#include "VavTrace.h"

namespace vav {

HRESULT CreatePcmFilter(REFCLSID clsid, IBaseFilter** filter)
{
    static std::once_flag once;
    static HMODULE module = nullptr;
    std::call_once(once, [] {
        const CString path = CDSLibFiltersManager::GetProgramFolder() + "KwVavPcm.ax";
        module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    });
    if (!module)
        return VAV_TRACE_HR(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    const HRESULT hr = CreateFilterFromModule(filter, module, clsid);
    return FAILED(hr) ? VAV_TRACE_HR(hr) : hr;
}

void StopGraphAndFilters(IGraphBuilder* graph, IMediaControl* control)
{
    if (control)
        control->Stop();
    IEnumFilters* filters = nullptr;
    if (!graph || FAILED(graph->EnumFilters(&filters)))
        return;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        // Only a filter still running or paused: stopping a stopped one twice is not safe
        // with every filter.
        FILTER_STATE state = State_Stopped;
        if (filter->GetState(0, &state) != E_FAIL && state != State_Stopped)
            filter->Stop();
        filter->Release();
    }
    filters->Release();
}

}  // namespace vav
