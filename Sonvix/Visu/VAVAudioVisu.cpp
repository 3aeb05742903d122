// The visualisation control trio and its presets (see VAVAudioVisu.h).
#include "VAVAudioVisu.h"

#include <cstring>

#include "KWFTrace.h"
#include "SonvixHooks.h"
#include "VAVHelper.h"
#include "VisuResource.h"

namespace {
const char kSource[] = ".\\VAVAudioVisu";

HRESULT TraceCode(HRESULT hr, int line) { return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, line, hr); }

// The visualisation-Ex presets 11..19, each setting these slots in this order.
const int kExSlots[16] = {VAV_EX_MIRROR,    VAV_EX_SMOOTH,  VAV_EX_STYLE,    VAV_EX_LOGSCALE,
                          VAV_EX_BANDS,     VAV_EX_SHOWPEAKS, VAV_EX_BARWIDTH, VAV_EX_BARGAP,
                          VAV_EX_PEAKHOLD,  VAV_EX_DECAY,   VAV_EX_RANGE,    VAV_EX_FLOOR,
                          VAV_EX_LOWCOLOR,  VAV_EX_MIDCOLOR, VAV_EX_PEAKCOLOR, VAV_EX_SEGMENTS};
// Row r holds preset 11 + r, and its columns follow the order of kExSlots. A slot added or moved
// there needs the same change in all nine rows here.
const long kExValues[9][16] = {
    {0, 0, 0, 0, 54, 1, 2, 1, 200, 10, 80, 60, 0x00FF00, 0x00FFFF, 0x0000FF, 0},
    {1, 1, 0, 0, 51, 1, 2, 1, 200, 10, 70, 10, 0x00FF00, 0x00FFFF, 0x0000FF, 1},
    {1, 1, 3, 1, 350, 0, 1, 0, 200, 10, 60, 0, 0x00FF00, 0x00FFFF, 0x0000FF, 1},
    {0, 0, 3, 1, 147, 1, 2, 1, 2000, 10, 70, 20, 0x00FF00, 0x00FFFF, 0x0000FF, 1},
    {0, 0, 3, 1, 42, 1, 2, 1, 2000, 10, 70, 20, 0x00FF00, 0x00FFFF, 0x0000FF, 3},
    {0, 0, 3, 0, 300, 1, 2, 1, 200, 100, 70, 20, 0x00FF00, 0x00FFFF, 0x0000FF, 4},
    {0, 0, 3, 0, 300, 1, 2, 1, 200, 100, 70, 20, 0x00FF00, 0x00FFFF, 0x0000FF, 6},
    {1, 1, 3, 0, 300, 1, 2, 1, 200, 100, 70, 20, 0x00FF00, 0x00FFFF, 0x0000FF, 6},
    {1, 1, 3, 0, 350, 0, 1, 0, 200, 10, 60, 20, 0x0080FF, 0x00FFFF, 0xFFFFFF, 1},
};

// Joins the two tables into rows of slot and value pairs. The 17th entry has slot 0, which is
// where the loop in SetVisualisation stops, so no count has to travel with the pointer.
struct ExTable {
    VAVAudioVisu::SlotValue rows[9][17];
    ExTable()
    {
        for (int r = 0; r < 9; ++r) {
            for (int i = 0; i < 16; ++i)
                rows[r][i] = {kExSlots[i], kExValues[r][i]};
            rows[r][16] = {0, 0};
        }
    }
};
// Lives as long as the program, so the row pointers that ExPreset hands out need no owner.
const ExTable g_exTable;
}  // namespace

// ---- the visualisation control's event sink --------------------------------------------------

STDMETHODIMP VAVAudioVisualization2Impl::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // The event interface is answered with the IDispatch pointer, because events arrive through
    // Invoke. AddRef is left out: the count is fixed and the host object decides the lifetime.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, DIID_IVavVisualizationEvents)) {
        *ppv = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP VAVAudioVisualization2Impl::GetTypeInfoCount(UINT* pctinfo)
{
    // A count of 0 tells the caller that there is no type information, which fits the E_NOTIMPL of
    // GetTypeInfo.
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP VAVAudioVisualization2Impl::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo)
        *ppTInfo = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP VAVAudioVisualization2Impl::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

STDMETHODIMP VAVAudioVisualization2Impl::Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                                UINT*)
{
    // Ids from VAV_EV_CLICK to VAV_EV_MOUSEUP are counted. Others are accepted with S_OK as well,
    // so the control sees no error from its sink.
    if (dispid >= VAV_EV_CLICK && dispid <= VAV_EV_MOUSEUP)
        ++m_nEvents;
    return S_OK;
}

// ---- the trio -------------------------------------------------------------------------------

VAVAudioVisu::VAVAudioVisu(const char* profileKey) : m_profileKey(profileKey) {}

// Does nothing more when the window has already released the controls in OnDestroy: the pointers
// are null by then.
VAVAudioVisu::~VAVAudioVisu() { ReleaseControls(); }

void VAVAudioVisu::ReleaseControls()
{
    // The subscription ends while the interface is still held, since Unadvise has to ask that
    // object for its connection point. Left subscribed, the control would keep a pointer to a sink
    // that does not count references.
    if (m_pVisualization)
        VAVHelper::Unadvise(m_pVisualization, DIID_IVavVisualizationEvents, &m_dwEventCookie);
    // Setting the pointers to null makes a second call harmless, and later Put or Call attempts
    // raise E_POINTER instead of using a released object.
    for (IUnknown** p : {&m_pDisplay, &m_pVisualization, &m_pVisualizationEx}) {
        if (*p)
            (*p)->Release();
        *p = nullptr;
    }
}

HRESULT VAVAudioVisu::CreateControls(CWnd* parent, UINT placeholderId, UINT displayId, UINT visualizationId, UINT exId)
{
    if (!parent || !parent->m_hWnd)
        return TraceCode(E_POINTER, __LINE__);
    // 1. A placeholder gives the rectangle of all three.
    if (HWND placeholder = ::GetDlgItem(parent->m_hWnd, (int)placeholderId)) {
        CRect rc;
        ::GetWindowRect(placeholder, &rc);
        ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
        // CreateControlInPlace below looks for a child with the control's own id and takes its
        // rectangle. Moving those dialog items onto the common rectangle first makes the three
        // controls lie on top of each other. Without such children the controls fill the parent's
        // client area.
        for (UINT id : {displayId, visualizationId, exId})
            if (HWND child = ::GetDlgItem(parent->m_hWnd, (int)id); child && child != placeholder)
                ::MoveWindow(child, rc.left, rc.top, rc.Width(), rc.Height(), FALSE);
        ::DestroyWindow(placeholder);
    }
    // 2.
    HRESULT hr = VAVHelper::CreateControlInPlace(parent, displayId, displayId, CLSID_VavDisplay, IID_IVavDisplay,
                                                 m_wndDisplay, reinterpret_cast<void**>(&m_pDisplay));
    if (FAILED(hr))
        return hr;
    hr = VAVHelper::CreateControlInPlace(parent, visualizationId, visualizationId, CLSID_VavVisualization,
                                         IID_IVavVisualization, m_wndVisualization,
                                         reinterpret_cast<void**>(&m_pVisualization));
    if (FAILED(hr))
        return hr;
    // The result is not checked on purpose of the flow: a failed subscription is traced by the
    // helper, and the trio goes on without events.
    VAVHelper::Advise(m_pVisualization, DIID_IVavVisualizationEvents, static_cast<IDispatch*>(this),
                      &m_dwEventCookie);
    hr = VAVHelper::CreateControlInPlace(parent, exId, exId, CLSID_VavVisualizationEx, IID_IVavVisualizationEx,
                                         m_wndVisualizationEx, reinterpret_cast<void**>(&m_pVisualizationEx));
    if (FAILED(hr))
        return hr;
    // 3.
    try {
        VAVHelper::Put(m_pVisualization, VAV_VIS_MODE, 4);
        VAVHelper::Put(m_pVisualizationEx, VAV_EX_STYLE, 4);
    } catch (const _com_error& e) {
        // Put reports failures by exception. It is turned back into a code here, so callers have a
        // single way to see an error.
        return e.Error();
    }
    return S_OK;
}

int VAVAudioVisu::GetBlockSize()
{
    // Display and visualisation control are asked for their own size, and 0 comes back when the
    // call fails. The visualisation-Ex control has no such query here and counts as 1024.
    try {
        if (m_nMode == 0)
            return (int)VAVHelper::Get(m_pDisplay, VAV_DISP_BLOCKSIZE_GET);
        if (m_nMode == 1)
            return (int)VAVHelper::Get(m_pVisualization, VAV_VIS_BLOCKSIZE_GET);
    } catch (const _com_error&) {
        return 0;
    }
    return 1024;
}

// The mode test comes with the preset test, so 30 ms needs both the display control and preset 0
// or 1. With no preset chosen (-1) the answer is 80.
int VAVAudioVisu::GetRefreshInterval() const { return m_nMode == 0 && (m_nPreset == 0 || m_nPreset == 1) ? 30 : 80; }

void VAVAudioVisu::AdjustFirst(long delta)
{
    if (m_nMode != 1)
        return;
    try {
        // Reads, subtracts and writes back: a scale of 100 and a delta of 1 give 99. If the read
        // fails, the exception skips the write and the value stays.
        VAVHelper::Put(m_pVisualization, VAV_VIS_SCALE, VAVHelper::Get(m_pVisualization, VAV_VIS_SCALE_GET) - delta);
    } catch (const _com_error&) {
    }
}

void VAVAudioVisu::AdjustSecond(long delta)
{
    if (m_nMode != 1)
        return;
    try {
        VAVHelper::Put(m_pVisualization, VAV_VIS_FLOOR, VAVHelper::Get(m_pVisualization, VAV_VIS_FLOOR_GET) - delta);
    } catch (const _com_error&) {
    }
}

const VAVAudioVisu::SlotValue* VAVAudioVisu::ExPreset(int preset)
{
    // Preset 11 gives row 0 and preset 19 row 8. Other numbers give null, which a caller must test
    // before walking the row.
    return preset >= 11 && preset <= kPresetLast ? g_exTable.rows[preset - 11] : nullptr;
}

void VAVAudioVisu::SetVisualisation(int preset, bool save)
{
    if (preset < kPresetNone || preset > kPresetLast)
        return;
    // 1.
    m_nPreviousPreset = m_nPreset;
    // The old preset was kept just before, so that "no visualisation" can be switched back.
    // Choosing 7 and then -1 leaves 7 as the previous one.
    m_nPreset = preset;
    if (save)
        AfxGetApp()->WriteProfileInt("Settings", m_profileKey, preset);
    // Shows the window of one mode and hides the other two; -1 matches no mode and hides all
    // three. Controls that have no window yet are skipped.
    auto show = [this](int mode) {
        for (int m = 0; m < 3; ++m)
            if (CWnd* w = GetControlWnd(m); w->m_hWnd)
                w->ShowWindow(m == mode ? SW_SHOW : SW_HIDE);
    };
    // 2.
    if (preset == kPresetNone) {
        show(-1);
        // Leaves before OnPresetShown and keeps m_nMode, so the caller has to have the tasks pane
        // laid out itself, as OnNoVisualisation does.
        return;
    }
    try {
        if (preset <= 4) {  // 3.
            show(0);
            // The mode is set before the Put, so SetData feeds the visible control even when
            // setting the preset fails.
            m_nMode = 0;
            VAVHelper::Put(m_pDisplay, VAV_DISP_PRESET, preset);
        } else if (preset <= 10) {  // 4.
            show(1);
            m_nMode = 1;
            // The control numbers its pictures from 0: presets 5..10 become 0..5.
            VAVHelper::Put(m_pVisualization, VAV_VIS_PRESET, preset - 5);
        } else {  // 5.
            show(2);
            m_nMode = 2;
            // Writes the slots in table order up to the closing slot 0. ExPreset cannot give null
            // here, since the preset is 11..19 in this branch.
            for (const SlotValue* v = ExPreset(preset); v->slot; ++v)
                VAVHelper::Put(m_pVisualizationEx, v->slot, v->value);
        }
    } catch (const _com_error&) {
        // traced where it was raised; the preset stays chosen
    }
    // 6.
    OnPresetShown();
}

void VAVAudioVisu::OnPresetShown()
{
    // Either hook may be empty, for example when the trio is used without the tasks pane; the step
    // is then left out.
    const sonvix::ProgramHooks& hooks = sonvix::Hooks();
    CWnd* wnd = hooks.tasksPaneVisualisation ? hooks.tasksPaneVisualisation() : nullptr;
    if (wnd && wnd->m_hWnd) {
        // The pane gives the window its height for the preset (the strip without one), then
        // the window places the controls for the preset, also when its size stays.
        if (hooks.layOutTasksPane)
            hooks.layOutTasksPane();
        CRect rc;
        // Measured after the pane's layout, so the message carries the new size. SendMessage
        // returns when the window has placed its controls.
        wnd->GetClientRect(&rc);
        wnd->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.Width(), rc.Height()));
    }
}

void VAVAudioVisu::RestoreVisualisation(int defaultPreset)
{
    SetVisualisation((int)AfxGetApp()->GetProfileInt("Settings", m_profileKey, defaultPreset), true);
}

void VAVAudioVisu::SetFormat(int channels, int sampleRate, int blockSize)
{
    // The visualisation window calls this with every block it gets, so an unchanged format must
    // cost nothing. The channel count starts at -1, which lets the first real format through.
    if (channels == m_nChannels && sampleRate == m_nSampleRate && blockSize == m_nBlockSize)
        return;
    // Stored before the controls are told: a control that refuses the format is not asked again
    // until the format changes.
    m_nChannels = channels;
    m_nSampleRate = sampleRate;
    m_nBlockSize = blockSize;
    // Separate try blocks per control, so a failure in one does not keep the format from the next.
    try {
        VAVHelper::Put(m_pDisplay, VAV_DISP_CHANNELS, channels);
        VAVHelper::Put(m_pDisplay, VAV_DISP_SAMPLERATE, sampleRate);
        VAVHelper::Put(m_pDisplay, VAV_DISP_BLOCKSIZE, blockSize);
    } catch (const _com_error&) {
    }
    try {
        // The slot takes the sample rate first and the channels second, the reverse of this
        // method's parameters.
        VAVHelper::Call(m_pVisualization, VAV_VIS_SETFORMAT, (long)sampleRate, (long)channels);
        VAVHelper::Put(m_pVisualization, VAV_VIS_BLOCKSIZE, blockSize);
    } catch (const _com_error&) {
    }
    try {
        VAVHelper::Call(m_pVisualizationEx, VAV_EX_SETFORMAT, (long)sampleRate, (long)channels);
    } catch (const _com_error&) {
    }
}

void VAVAudioVisu::SetData(const short* samples, int count)
{
    // Stays null for missing or empty input; the control then receives a null array, which clears
    // the picture.
    SAFEARRAY* psa = nullptr;
    if (samples && count > 0) {
        // `count` is the number of values over both channels, not of sample frames: 4096 stereo
        // frames are 8192 elements.
        psa = ::SafeArrayCreateVector(VT_I2, 0, (ULONG)count);
        void* data = nullptr;
        if (!psa || FAILED(::SafeArrayAccessData(psa, &data))) {
            if (psa)
                ::SafeArrayDestroy(psa);
            TraceCode(E_OUTOFMEMORY, __LINE__);
            return;
        }
        std::memcpy(data, samples, size_t(count) * sizeof(short));
        ::SafeArrayUnaccessData(psa);
    }
    try {
        if (m_nMode == 0)
            VAVHelper::Call(m_pDisplay, VAV_DISP_SETDATA, psa);
        else if (m_nMode == 1)
            VAVHelper::Call(m_pVisualization, VAV_VIS_SETDATA, psa);
        else
            VAVHelper::Call(m_pVisualizationEx, VAV_EX_SETDATA, psa);
    } catch (const _com_error&) {
    }
    // The array still belongs to this method after the call. Exceptions are caught above, so it is
    // freed on the failing path too.
    if (psa)
        ::SafeArrayDestroy(psa);
}

UINT VAVAudioVisu::PresetTextId(int preset)
{
    // The ids of the first five names are not consecutive, hence a table; the others are computed.
    // Preset 7 gives 2372 + 2 = 2374, preset 13 gives 2378 + 2 = 2380.
    static const UINT split[5] = {IDS_VISU_SPLIT_OUTLINE, IDS_VISU_SPLIT_ANALOG, IDS_VISU_SPLIT_FFT_FIRE,
                                  IDS_VISU_SPLIT_FFT_GLASS, IDS_VISU_SPLIT_FFT_KRYPTONITE};
    if (preset < 5)
        return split[preset];
    if (preset < 11)
        return IDS_VISU_UNITED_FIRST + UINT(preset - 5);
    return IDS_VISU_EQUALIZER_FIRST + UINT(preset - 11);
}
