// Base of the library's source objects: builds, in a graph that belongs to its owner, the
// chain of filters that turns a path into decoded output pins, and answers what it opened.
#pragma once

#include "DSLibBaseObject.h"
#include "DSLibCnPin.h"
#include "DSLibGraph.h"
#include "DSLibSourceInterfaces.h"
#include "DSLibLock.h"

// The output pins of a source filter itself (its streams, connected or not).
class CDSLibBaseFileSourcePinsList : public CDSLibCnManager {};

// Appends a copy of a pin record (pin, formats, selected flag, stream value) to a pins list.
HRESULT AppendPinRecord(CDSLibCnManager* list, const CDSLibCnPin& record);

class CDSLibBaseFileSource : public CDSLibBaseObject,
                             public IDSLibSourceMediaInfo,
                             public IAMMediaContent,
                             public IDSLibAMMediaContent {
public:
    // The graph belongs to the owner and outlives the source; nothing is added to it here.
    CDSLibBaseFileSource(IUnknown* outer, CDSLibGraph* graph);

    DSLIB_DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ~CDSLibBaseFileSource() override;

    // The output-pin manager (no reference).
    virtual HRESULT GetCnManager(IDSLibCnManager** ppManager);
    // Takes the previous chain out of the graph and classifies the path: S_FALSE for an
    // unknown kind. Subclasses build their chain when it succeeds.
    virtual HRESULT Open(LPCWSTR path);
    virtual HRESULT Reserved1(void* value);
    virtual HRESULT Reserved2(void* value);
    virtual HRESULT Reserved3(void* value);
    virtual HRESULT Reserved4();
    virtual HRESULT Reserved5();
    virtual bool GetReservedFlag();
    virtual HRESULT ReadMediaContent();
    virtual bool IsLoaded();
    virtual HRESULT Rebuild();
    // Title and chapter operations of the DVD source filter; E_NOTIMPL here.
    virtual HRESULT GetCurrentTitle(int* title);
    virtual HRESULT SelectTitle(int title);
    virtual HRESULT SelectChapter(int title, int chapter);
    virtual HRESULT Reserved1(DWORD a, DWORD b, DWORD c, DWORD d);
    virtual HRESULT Reserved2(DWORD a, DWORD b);
    virtual HRESULT Reserved3(DWORD a, DWORD b);
    virtual HRESULT Reserved4(DWORD a, DWORD b);
    virtual HRESULT Reserved5(DWORD a, DWORD b);
    virtual HRESULT GetSelectionSize(LONGLONG* size);
    virtual HRESULT GetSelectionDuration(REFERENCE_TIME* duration);
    virtual HRESULT ApplySelection();

    // IDSLibSourceMediaInfo
    STDMETHODIMP GetSourceInfo(MediaSourceInfo* info) override;
    STDMETHODIMP GetAudioStreamCount(int* count) override;
    STDMETHODIMP GetVideoStreamCount(int* count) override;
    STDMETHODIMP GetAudioStreamInfo(int index, MediaAudioStreamInfo* info) override;
    STDMETHODIMP GetVideoStreamInfo(int index, MediaVideoStreamInfo* info) override;
    STDMETHODIMP GetSourceAudioStreamInfo(int index, MediaAudioStreamInfo* info) override;
    STDMETHODIMP GetSourceVideoStreamInfo(int index, MediaVideoStreamInfo* info) override;

    // IAMMediaContent (and IDSLibAMMediaContent: the same getters)
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excepInfo, UINT* argError) override;
    STDMETHODIMP get_AuthorName(BSTR* text) override { return GetContent(MEDIACONTENT_AUTHOR, text); }
    STDMETHODIMP get_Title(BSTR* text) override { return GetContent(MEDIACONTENT_TITLE, text); }
    STDMETHODIMP get_Rating(BSTR* text) override { return GetContent(MEDIACONTENT_RATING, text); }
    STDMETHODIMP get_Description(BSTR* text) override { return GetContent(MEDIACONTENT_DESCRIPTION, text); }
    STDMETHODIMP get_Copyright(BSTR* text) override { return GetContent(MEDIACONTENT_COPYRIGHT, text); }
    STDMETHODIMP get_BaseURL(BSTR* text) override { return GetContent(MEDIACONTENT_BASEURL, text); }
    STDMETHODIMP get_LogoURL(BSTR* text) override { return GetContent(MEDIACONTENT_LOGOURL, text); }
    STDMETHODIMP get_LogoIconURL(BSTR* text) override { return GetContent(MEDIACONTENT_LOGOICONURL, text); }
    STDMETHODIMP get_WatermarkURL(BSTR* text) override { return GetContent(MEDIACONTENT_WATERMARKURL, text); }
    STDMETHODIMP get_MoreInfoURL(BSTR* text) override { return GetContent(MEDIACONTENT_MOREINFOURL, text); }
    STDMETHODIMP get_MoreInfoBannerImage(BSTR* text) override
    {
        return GetContent(MEDIACONTENT_MOREINFOBANNERIMAGE, text);
    }
    STDMETHODIMP get_MoreInfoBannerURL(BSTR* text) override
    {
        return GetContent(MEDIACONTENT_MOREINFOBANNERURL, text);
    }
    STDMETHODIMP get_MoreInfoText(BSTR* text) override { return GetContent(MEDIACONTENT_MOREINFOTEXT, text); }

protected:
    // The content getter of one text: the kept content interface's getter; E_NOTIMPL
    // without one. Subclasses add fall-backs.
    virtual HRESULT GetContent(int item, BSTR* text);

    // The stream selector part calls these; E_NOTIMPL here.
    virtual HRESULT SelectorGetAudioStreamCount(int* count);
    virtual HRESULT SelectorGetAudioStreamInfo(int index, BYTE* selected, DvdAudioStreamInfo* info);
    virtual HRESULT SelectorSelectAudioStream(int index, int unused);
    virtual HRESULT SelectorSelectAudioStreamById(int streamId, int unused);
    virtual HRESULT SelectorGetSubpictureCount(int* count);
    virtual HRESULT SelectorGetSubpictureInfo(int index, BYTE* selected, DvdSubpictureInfo* info);
    virtual HRESULT SelectorSelectSubpicture(int index, int unused);
    virtual HRESULT SelectorSelectSubpictureById(int streamId, int unused);

    // Empties both pin managers and takes the source's filters out of the graph.
    HRESULT ClearGraph();
    // A decoder for the pin's audio, added to the graph as "AudioDecoder" (not listed);
    // E_FAIL when none is chosen or none is needed.
    HRESULT AddAudioDecoder(IBaseFilter** ppDecoder, IPin* pin);

    using Lock = dslib::Lock;

    // The ISourceStreamSelector part (its counts and infos have the names of this object's
    // IDSLibSourceMediaInfo methods, so it is an object of its own).
    class StreamSelectorPart : public ISourceStreamSelector {
    public:
        explicit StreamSelectorPart(CDSLibBaseFileSource* owner) : m_owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_owner->QueryInterface(riid, ppv); }
        STDMETHODIMP_(ULONG) AddRef() override { return m_owner->AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_owner->Release(); }
        STDMETHODIMP GetAudioStreamCount(int* count) override { return m_owner->SelectorGetAudioStreamCount(count); }
        STDMETHODIMP GetAudioStreamInfo(int index, BYTE* selected, DvdAudioStreamInfo* info) override
        {
            return m_owner->SelectorGetAudioStreamInfo(index, selected, info);
        }
        STDMETHODIMP SelectAudioStream(int index, int unused) override
        {
            return m_owner->SelectorSelectAudioStream(index, unused);
        }
        STDMETHODIMP SelectAudioStreamById(int streamId, int unused) override
        {
            return m_owner->SelectorSelectAudioStreamById(streamId, unused);
        }
        STDMETHODIMP GetSubpictureCount(int* count) override { return m_owner->SelectorGetSubpictureCount(count); }
        STDMETHODIMP GetSubpictureInfo(int index, BYTE* selected, DvdSubpictureInfo* info) override
        {
            return m_owner->SelectorGetSubpictureInfo(index, selected, info);
        }
        STDMETHODIMP SelectSubpicture(int index, int unused) override
        {
            return m_owner->SelectorSelectSubpicture(index, unused);
        }
        STDMETHODIMP SelectSubpictureById(int streamId, int unused) override
        {
            return m_owner->SelectorSelectSubpictureById(streamId, unused);
        }

    private:
        CDSLibBaseFileSource* m_owner;
    };

    MediaContentInfo m_content;
    CDSLibGraph* m_pGraph;
    WCHAR m_szPath[MAX_PATH];
    MediaSourceInfo m_info;
    CDSLibBaseFileSourcePinsList m_sourcePins;
    CRITICAL_SECTION m_lock;
    CDSLibFilterList m_filters;
    IAMMediaContent* m_pContent;
    IAMStreamSelect* m_pStreamSelect;
    WCHAR m_szMpeg2SplitterName[20];
    bool m_bReserved;
    bool m_bLoaded;
    CDSLibCnManager m_outputPins;
    StreamSelectorPart m_selector;

private:
    friend class StreamSelectorPart;
    HRESULT FillAudioInfo(IDSLibCnManager* pins, int index, MediaAudioStreamInfo* info, bool describe);
    HRESULT FillVideoInfo(IDSLibCnManager* pins, int index, MediaVideoStreamInfo* info, bool describe);
};
