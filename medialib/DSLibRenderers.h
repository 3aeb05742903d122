// Audio and video renderers at the end of a source chain in a graph owned by someone else:
// choosing, inserting, connecting, detaching and re-attaching them, the video window in a
// window of the program, volume and balance kept across detaching, the renderer's clock.
#pragma once

#include "DSLibBaseObject.h"
#include "DSLibGraph.h"

// {2732BAAD-B1A7-4A3C-B46F-3E9B2D6408E5}
inline constexpr IID IID_IDSLibBaseVideoRenderer =
    {0x2732baad, 0xb1a7, 0x4a3c, {0xb4, 0x6f, 0x3e, 0x9b, 0x2d, 0x64, 0x08, 0xe5}};
// {33294A2A-8EEC-46C1-BF75-ED723F507611}
inline constexpr IID IID_IDSLibBaseAudioRenderer =
    {0x33294a2a, 0x8eec, 0x46c1, {0xbf, 0x75, 0xed, 0x72, 0x3f, 0x50, 0x76, 0x11}};

struct IDSLibBaseVideoRenderer : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetRendererClsid(CLSID* clsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVideoWindow(HWND owner, long style, int x, int y, int width, int height) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFullScreen(BOOL on, HWND messageDrain) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsFullScreen(BOOL* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVideoWindow(HWND* window) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentImage(long* size, long* image) = 0;
};

struct IDSLibBaseAudioRenderer : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetVolume(long* volume) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVolume(long volume) = 0;   // -10000 is silence
    virtual HRESULT STDMETHODCALLTYPE GetBalance(long* balance) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBalance(long balance) = 0;
};

// What both renderers hold: the renderer filter in a graph owned by someone else, a filter
// the graph put in between, and the upstream pins kept across disconnecting and detaching.
// The caller holds m_lock around every call.
class CDSLibRendererSlot {
protected:
    explicit CDSLibRendererSlot(CDSLibGraph* graph);
    ~CDSLibRendererSlot();
    CDSLibRendererSlot(const CDSLibRendererSlot&) = delete;
    CDSLibRendererSlot& operator=(const CDSLibRendererSlot&) = delete;

    IGraphBuilder* Graph() const;   // null without a graph
    HRESULT RendererInputPin(IPin** ppPin);
    // The renderer's input pin when it is free (S_OK); S_FALSE and no pin when it is connected.
    HRESULT FreeInputPin(IPin** ppInput);
    // Takes the input out of its connection; the upstream pin is kept in m_pSavedPin.
    HRESULT DisconnectInput();
    // Removes everything downstream of the renderer's input's upstream side.
    HRESULT RemoveChain();
    void DropSavedPins();
    void RemoveBetweenFilter();
    // The renderer out of the graph and released, the filter between too, the pins dropped.
    void ClearSlot();

    CDSLibGraph* m_pGraph;
    CRITICAL_SECTION m_lock;
    IBaseFilter* m_pRenderer;
    IBaseFilter* m_pBetween;
    IPin* m_pSavedPin;          // disconnect and reconnect
    IPin* m_pDetachedPin;       // detach and re-attach
};

class CDSLibBaseVideoRenderer : public CDSLibBaseObject, public IDSLibBaseVideoRenderer, protected CDSLibRendererSlot {
public:
    // Creates the renderer at once (VMR-7, else VMR-9, else the old video renderer).
    CDSLibBaseVideoRenderer(LPCSTR name, IUnknown* outer, HRESULT* phr, CDSLibGraph* graph);
    ~CDSLibBaseVideoRenderer() override;

    DSLIB_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Connects an upstream output pin (directly with the type when one is given, else or
    // when that fails through intelligent connection) and applies the window.
    virtual HRESULT ConnectRenderer(IPin* pin, const AM_MEDIA_TYPE* mt);
    virtual HRESULT RemoveRendererChain();
    virtual HRESULT RemoveRenderer();
    virtual HRESULT DetachRenderer();
    virtual HRESULT ReattachRenderer();
    virtual HRESULT ApplyVideoWindow();
    virtual HRESULT RebuildRenderer();
    virtual HRESULT DisconnectRenderer();
    virtual HRESULT ReconnectRenderer();

    STDMETHODIMP GetRendererClsid(CLSID* clsid) override;
    STDMETHODIMP SetVideoWindow(HWND owner, long style, int x, int y, int width, int height) override;
    STDMETHODIMP SetFullScreen(BOOL on, HWND messageDrain) override;
    STDMETHODIMP IsFullScreen(BOOL* on) override;
    STDMETHODIMP GetVideoWindow(HWND* window) override;
    STDMETHODIMP GetCurrentImage(long* size, long* image) override;

    IBaseFilter* GetRendererFilter() const { return m_pRenderer; }

private:
    struct WindowRecord {
        CLSID clsid;
        HWND owner;
        long style;
        int x, y, width, height;
        int reserved;
    };

    HRESULT EnsureRenderer();
    void HideWindow();
    void ReleaseRenderer();

    WindowRecord m_window;
    WCHAR m_wszCaption[40];
    char m_szCaption[40];
    bool m_bConnected;
    HWND m_savedDrain;
    HWND m_fullScreenDrain;
};

class CDSLibBaseAudioRenderer : public CDSLibBaseObject, public IDSLibBaseAudioRenderer, protected CDSLibRendererSlot {
public:
    // ownerLock: the owner's lock, kept for the owner; the renderer takes its own lock.
    CDSLibBaseAudioRenderer(LPCSTR name, IUnknown* outer, HRESULT* phr, CDSLibGraph* graph, CRITICAL_SECTION* ownerLock);
    ~CDSLibBaseAudioRenderer() override;

    DSLIB_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    virtual HRESULT EnsureRenderer();
    virtual HRESULT ConnectRenderer(IPin* pin, DWORD unused = 0);
    virtual HRESULT HasRenderer();
    virtual HRESULT UseRendererClock();
    virtual HRESULT RemoveRendererChain();
    virtual HRESULT RemoveRenderer();
    virtual HRESULT DetachRenderer();
    virtual HRESULT ReattachRenderer();
    virtual HRESULT ReconnectWithType(const AM_MEDIA_TYPE* mt);

    // For the encoder preview: out of the graph and back, levels kept.
    HRESULT DisconnectRenderer();
    HRESULT ReconnectRenderer();
    HRESULT CheckState();

    STDMETHODIMP GetVolume(long* volume) override;
    STDMETHODIMP SetVolume(long volume) override;
    STDMETHODIMP GetBalance(long* balance) override;
    STDMETHODIMP SetBalance(long balance) override;

    IBaseFilter* GetRendererFilter() const { return m_pRenderer; }
    CRITICAL_SECTION* GetOwnerLock() const { return m_pOwnerLock; }

private:
    void SaveLevels();
    HRESULT RestoreLevels();

    CRITICAL_SECTION* m_pOwnerLock;
    CLSID m_clsid;
    long m_savedVolume;
    long m_savedBalance;
};
