// The visualisation control trio (display, visualisation and visualisation-Ex control) with
// its presets: one control shows at a time, fed with the data format and blocks of 16-bit
// samples. Serves the visualisation window under the tasks pane and the sound recorder page
// (each with its own profile key). Errors of the controls are traced and never thrown out
// of these methods.
#pragma once
#include <afxwin.h>

#include <oaidl.h>

// Host of the display control.
class VAVAudioDisplay2Impl {
protected:
    CWnd m_wndDisplay;
    IUnknown* m_pDisplay = nullptr;
};

// Host of the visualisation control and the sink of its events (subscribed, ignored). The
// sink lives as long as its host object: it keeps no count of references.
class VAVAudioVisualization2Impl : public IDispatch {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    STDMETHODIMP Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

    // Events that arrived (the window ignores them; tests read the count).
    int GetEventCount() const { return m_nEvents; }

protected:
    virtual ~VAVAudioVisualization2Impl() = default;
    CWnd m_wndVisualization;
    IUnknown* m_pVisualization = nullptr;
    DWORD m_dwEventCookie = 0;
    int m_nEvents = 0;
};

// Host of the visualisation-Ex control.
class VAVAudioVisualizationEx2Impl {
protected:
    CWnd m_wndVisualizationEx;
    IUnknown* m_pVisualizationEx = nullptr;
};

class VAVAudioVisu : public VAVAudioDisplay2Impl, public VAVAudioVisualization2Impl, public VAVAudioVisualizationEx2Impl {
public:
    enum { kPresetNone = -1, kPresetLast = 19, kPresetCount = 20 };

    explicit VAVAudioVisu(const char* profileKey = "LastVisualization");
    ~VAVAudioVisu() override;
    VAVAudioVisu(const VAVAudioVisu&) = delete;
    VAVAudioVisu& operator=(const VAVAudioVisu&) = delete;

    // Creates the three controls in `parent` (see VAVHelper::CreateControlInPlace); a child
    // with `placeholderId` gives the rectangle for all three. The first failure's code is
    // returned (traced); the later controls are then not created.
    HRESULT CreateControls(CWnd* parent, UINT placeholderId, UINT displayId, UINT visualizationId, UINT exId);
    // Ends the event subscription and releases the controls (their windows go with the parent).
    void ReleaseControls();

    // Sample frames per block of the control that shows.
    int GetBlockSize();
    // Milliseconds between two blocks: 30 for the display control's outline and analog pictures.
    int GetRefreshInterval() const;
    // The sound recorder's two spin buttons (visualisation control only): the oscilloscope's
    // full scale and the spectrum's floor, each lowered by the delta (the up arrow's delta is
    // positive, and a lower value draws the picture taller).
    void AdjustFirst(long delta);
    void AdjustSecond(long delta);

    // Shows the preset (-1: none; outside -1..19 ignored); `save` writes it to the profile.
    void SetVisualisation(int preset, bool save);
    // The profile's preset (section "Settings", this object's key; `defaultPreset` when unset),
    // saved again.
    void RestoreVisualisation(int defaultPreset);
    // Passes the format on when it changed (failures traced).
    void SetFormat(int channels, int sampleRate, int blockSize);
    // A block of interleaved samples for the control that shows; null clears the picture.
    void SetData(const short* samples, int count);

    int GetPreset() const { return m_nPreset; }
    int GetPreviousPreset() const { return m_nPreviousPreset; }
    int GetMode() const { return m_nMode; }
    const char* GetProfileKey() const { return m_profileKey; }
    IUnknown* GetControl(int mode) const
    {
        return mode == 0 ? m_pDisplay : mode == 1 ? m_pVisualization : mode == 2 ? m_pVisualizationEx : nullptr;
    }
    CWnd* GetControlWnd(int mode)
    {
        return mode == 0 ? &m_wndDisplay : mode == 1 ? &m_wndVisualization : mode == 2 ? &m_wndVisualizationEx : nullptr;
    }
    // The values of one visualisation-Ex preset (11..19): slot and value pairs in the order
    // they are set, ending with slot 0.
    struct SlotValue {
        int slot;
        long value;
    };
    static const SlotValue* ExPreset(int preset);
    // The string id of a preset's name (0..19).
    static UINT PresetTextId(int preset);

protected:
    // After a preset change: the tasks pane and its visualisation window lay themselves out.
    virtual void OnPresetShown();

    int m_nMode = 1;
    int m_nPreset = 5;
    int m_nPreviousPreset = 5;
    const char* m_profileKey;
    int m_nChannels = -1;
    int m_nSampleRate = 0;
    int m_nBlockSize = 0;
};
