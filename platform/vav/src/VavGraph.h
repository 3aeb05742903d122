// The format object's filter graphs, on DirectShow alone: a graph of its own with its control
// and events, the first pins of a filter, and filters created through the class factories of
// the project's modules beside the program (no registration needed).
#pragma once

#ifndef STRSAFE_NO_DEPRECATE
#define STRSAFE_NO_DEPRECATE   // the DirectShow headers pull in strsafe.h
#endif
#include <windows.h>
#include <dshow.h>

#include <string>

namespace vav {

// The running program's folder with a trailing backslash.
std::string ProgramFolder();

// A filter of a module beside the program, through the module's own class factory; the module
// is loaded once by its full path and stays for the process. ERROR_MOD_NOT_FOUND when it does
// not load.
HRESULT CreateModuleFilter(const char* moduleFile, REFCLSID clsid, IBaseFilter** filter);
// The same, but the class registered in the system when the module is not there.
HRESULT CreateFilter(const char* moduleFile, REFCLSID clsid, IBaseFilter** filter);

// The filter's first pin of the direction (one reference in *pin); E_FAIL when it has none.
HRESULT GetFirstPin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin);

// Stops the graph and then each of its filters on its own: after a failed run the graph may
// think itself stopped while some filters are not, and a filter that is not stopped cannot
// be taken out of the graph (the graph's release would try again and again).
void StopGraphAndFilters(IGraphBuilder* graph, IMediaControl* control);

class FilterGraph {
public:
    FilterGraph() = default;
    ~FilterGraph();
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;

    // Creates the graph on this thread (COM is initialised for it as long as the graph lives).
    HRESULT Create();
    IGraphBuilder* Graph() const { return m_graph; }
    IMediaControl* Control() const { return m_control; }
    IMediaEvent* Events() const { return m_events; }

    // Creates the filter (CreateFilter) and adds it under the name.
    HRESULT AddFilter(const char* moduleFile, REFCLSID clsid, LPCWSTR name, IBaseFilter** filter);
    // Runs without a clock: nothing waits for a presentation time.
    HRESULT RunWithoutClock();
    // Stops the graph and takes every filter out of it.
    void RemoveAllFilters();

private:
    bool m_comInitialised = false;
    IGraphBuilder* m_graph = nullptr;
    IMediaControl* m_control = nullptr;
    IMediaEvent* m_events = nullptr;
};

}  // namespace vav
