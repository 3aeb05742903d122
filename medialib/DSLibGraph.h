// Graph wrapper: one DirectShow filter graph with its control interfaces, a filters
// manager and a log; and the free utility functions of graph building.
#pragma once

#include "DSLibFiltersManager.h"
#include "DSLibLog.h"
#include "DSLibMediaInfo.h"

#include <KWFTaskManager.h>

#include <vector>

// Thrown (as a pointer the catcher deletes) by CDSLibGraph's constructor.
struct bad_hresult {
    explicit bad_hresult(HRESULT h) : hr(h) {}
    HRESULT hr;
};

class CDSLibGraph {
public:
    // Throws bad_hresult* with the failing step's result.
    CDSLibGraph();
    virtual ~CDSLibGraph();
    CDSLibGraph(const CDSLibGraph&) = delete;
    CDSLibGraph& operator=(const CDSLibGraph&) = delete;

    // Creates the filter with the filters manager and adds it under name, else the table's
    // friendly name, else the filter's own name, else "F-<address>".
    HRESULT AddFilterByClsid(IBaseFilter** ppFilter, REFCLSID clsid, LPCWSTR name);
    IMediaSeeking* GetSeeking();
    HRESULT SetSeeking(IMediaSeeking* seeking);
    IVideoWindow* GetVideoWindow();
    IBasicAudio* GetBasicAudio();
    HRESULT RemoveAllFilters();

    IGraphBuilder* GetGraph() const { return m_pGraph; }
    IFilterGraph2* GetFilterGraph2() const { return m_pGraph2; }
    ICaptureGraphBuilder2* GetCaptureBuilder() const { return m_pBuilder; }
    IMediaControl* GetControl() const { return m_pControl; }
    IMediaPosition* GetPosition() const { return m_pPosition; }
    IMediaEvent* GetEvent() const { return m_pEvent; }
    IMediaEventEx* GetEventEx() const { return m_pEventEx; }
    CDSLibFiltersManager& GetFiltersManager() { return m_FiltersManager; }
    DSLibLog& GetLog() { return m_Log; }

private:
    void ReleaseAll();

    CComInitScope m_com;
    CDSLibFiltersManager m_FiltersManager;
    BYTE m_flag1 = 0;
    DWORD m_flag2 = 0;
    CRITICAL_SECTION m_lock;
    ICaptureGraphBuilder2* m_pBuilder = nullptr;
    IGraphBuilder* m_pGraph = nullptr;
    IFilterGraph2* m_pGraph2 = nullptr;
    IMediaControl* m_pControl = nullptr;
    IMediaSeeking* m_pSeeking = nullptr;
    IMediaPosition* m_pPosition = nullptr;
    IMediaEvent* m_pEvent = nullptr;
    IMediaEventEx* m_pEventEx = nullptr;
    IUnknown* m_pReserved1 = nullptr;
    IUnknown* m_pReserved2 = nullptr;
    IVideoWindow* m_pVideoWindow = nullptr;
    IBasicAudio* m_pBasicAudio = nullptr;
    DSLibLog m_Log;
};

// A locked list of filters, each holding one reference.
class CDSLibFilterList {
public:
    CDSLibFilterList();
    ~CDSLibFilterList();
    CDSLibFilterList(const CDSLibFilterList&) = delete;
    CDSLibFilterList& operator=(const CDSLibFilterList&) = delete;

    HRESULT Add(IBaseFilter* filter);
    void Clear();
    int Count();
    HRESULT IsInputConnected(int index, int pinIndex);
    HRESULT RemoveAllFromGraph(IFilterGraph* graph);
    HRESULT Remove(IFilterGraph* graph, IBaseFilter* filter);
    HRESULT RemoveAt(int index, IFilterGraph* graph);

private:
    HRESULT RemoveLocked(size_t index, IFilterGraph* graph);
    CRITICAL_SECTION m_lock;
    std::vector<IBaseFilter*> m_filters;
};

// ---- filters, pins and media types ----------------------------------------------------------
bool IsEqualObject(IUnknown* first, IUnknown* second);
HRESULT CreateFilterByClsid(IBaseFilter** ppFilter, REFCLSID clsid);
HRESULT CreateAndAddFilter(IFilterGraph* graph, IBaseFilter** ppFilter, REFCLSID clsid, LPCWSTR name);
HRESULT FindPinByDirection(IBaseFilter* filter, PIN_DIRECTION direction, int index, IPin** ppPin);
HRESULT GetInputPin(IBaseFilter* filter, int index, IPin** ppPin);
HRESULT GetOutputPin(IBaseFilter* filter, int index, IPin** ppPin);
HRESULT CountFilterPins(IBaseFilter* filter, int* inputs, int* outputs);
HRESULT FindSourceFilter(IFilterGraph* graph, IBaseFilter** ppFilter, int index, CLSID* clsid);
HRESULT FindSplitterFilter(IFilterGraph* graph, IBaseFilter** ppFilter, int index, CLSID* clsid);
// kind: -1 all, 0 video, 1 audio, 2 text.
HRESULT CountPinsOfKind(IBaseFilter* filter, PIN_DIRECTION direction, int kind, int* count);
// The first media type an output pin offers (free it with DSLibFreeMediaType).
HRESULT GetPinMediaType(IPin* pin, AM_MEDIA_TYPE* pmt);
HRESULT PinOffersMediaType(IPin* pin, REFGUID majortype, const GUID* subtype);
HRESULT FindPinByMediaType(IBaseFilter* filter, PIN_DIRECTION direction, int index, IPin** ppPin, REFGUID majortype,
                           const GUID* subtype);
HRESULT GetPinWaveFormat(IPin* pin, WAVEFORMATEX* pwfx);
HRESULT GetPinVideoHeader(IPin* pin, VIDEOINFOHEADER2* pvih2);
HRESULT GetPinAudioStreamInfo(MediaAudioStreamInfo* info, IPin* pin);
HRESULT GetPinVideoStreamInfo(MediaVideoStreamInfo* info, IPin* pin);
// kind: 2 DV video, 1 interleaved DV.
HRESULT GetDVInfo(IPin* pin, int* kind, DVINFO* info);
HRESULT CreateDmoWrapperFilter(IBaseFilter** ppFilter, REFCLSID dmoClsid, REFGUID dmoCategory);
// 0: in this graph, 1: in no graph, 2: in another graph.
int IsFilterInGraph(IBaseFilter* filter, IFilterGraph* graph);
HRESULT RemoveDownstream(IPin* pin, CDSLibGraph* graph);
HRESULT ToNarrowFileApi(LPSTR dest, int capacity, LPCWSTR source);
HRESULT ToWideFileApi(LPWSTR dest, int capacity, LPCSTR source);
HRESULT ReplaceFileExtension(LPWSTR path, LPCWSTR extension);

// Frees the contents of a media type (not the record itself).
void DSLibFreeMediaType(AM_MEDIA_TYPE* pmt);
// Frees the contents and the record of a media type handed out by an enumerator.
void DSLibDeleteMediaType(AM_MEDIA_TYPE* pmt);
