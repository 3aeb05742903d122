/*
 * Plays a DVD or an audio CD as a preview. Open has a detector determine the kind of source,
 * builds the matching source object on the graph owned here, joins its first video and audio pins
 * to two renderer wrappers that live as long as the preview, and applies the selection. m_pCurrent
 * marks the source in use; title, stream and information calls are forwarded to it, while window
 * and volume calls go to the wrappers. Selecting a title or chapter clears m_bReady, and
 * ApplySelection must succeed before the calls that depend on it are accepted again. One lock,
 * m_lock, covers these calls.
 */
#include "DSLibDvdSimplePreview.h"
#include "DSLibAudioCdSource.h"
#include "DSLibDvdPlusSource.h"
#include "DSLibGuids.h"
#include "DSLibLock.h"
#include "DSLibMediaDetector.h"

#include <new>

using dslib::Lock;
using dslib::SafeRelease;

// Failure is reported through phr, which may be null. When the graph could not be built, the
// object still exists with null members, and Open, the transport calls and the seeking calls
// answer E_POINTER.
CDSLibDVDSimplePreview::CDSLibDVDSimplePreview(IUnknown* outer, HRESULT* phr)
    : CDSLibBaseObject("CDSLibDVDSimplePreview", outer), m_pGraph(nullptr), m_pVideo(nullptr), m_pAudio(nullptr),
      m_kind(GUID_NULL), m_pDvd(nullptr), m_pCd(nullptr), m_pCurrent(nullptr), m_bReady(false), m_selector(this)
{
    // The lock has to be initialized before the audio renderer is built, because that renderer is
    // handed its address.
    InitializeCriticalSection(&m_lock);
    m_szPath[0] = L'\0';
    HRESULT hr = S_OK;
    try {
        m_pGraph = new CDSLibGraph();
    } catch (bad_hresult* failure) {
        // The exception arrives as a pointer, so its code is copied out before the object is
        // deleted.
        hr = failure->hr;
        delete failure;
    } catch (...) {
        hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) {
        HRESULT made = S_OK;
        m_pVideo = new (std::nothrow) CDSLibBaseVideoRenderer("Preview video", nullptr, &made, m_pGraph);
        m_pAudio = new (std::nothrow) CDSLibBaseAudioRenderer("Preview audio", nullptr, &made, m_pGraph, &m_lock);
        if (m_pVideo == nullptr || m_pAudio == nullptr)
            hr = E_OUTOFMEMORY;
    }
    if (phr != nullptr)
        *phr = hr;
}

CDSLibDVDSimplePreview::~CDSLibDVDSimplePreview()
{
    {
        // The inner block ends before DeleteCriticalSection, so the lock is left while it still
        // exists.
        Lock lock(&m_lock);
        // The graph is stopped first so that no filter is streaming while the renderers and the
        // source are taken down. m_pGraph is null here if its constructor threw.
        if (m_pGraph != nullptr && m_pGraph->GetControl() != nullptr)
            m_pGraph->GetControl()->Stop();
        delete m_pVideo;
        delete m_pAudio;
        m_pVideo = nullptr;
        m_pAudio = nullptr;
        Close();
    }
    // The renderers and the sources were all constructed with this graph pointer, so the graph is
    // deleted after them.
    delete m_pGraph;
    DeleteCriticalSection(&m_lock);
}

STDMETHODIMP CDSLibDVDSimplePreview::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    Lock lock(&m_lock);
    if (ppv == nullptr)
        return E_POINTER;
    // Each interface this class implements needs its own cast, since each base has its own vtable
    // pointer inside the object. The stream selector is a separate member object, and unknown ids
    // fall through to the base class.
    if (IsEqualIID(riid, IID_IDSLibBaseVideoRenderer))
        *ppv = static_cast<IDSLibBaseVideoRenderer*>(this);
    else if (IsEqualIID(riid, IID_IDSLibBaseAudioRenderer))
        *ppv = static_cast<IDSLibBaseAudioRenderer*>(this);
    else if (IsEqualIID(riid, IID_IDSLibSourceMediaInfo))
        *ppv = static_cast<IDSLibSourceMediaInfo*>(this);
    else if (IsEqualIID(riid, IID_ISourceStreamSelector))
        *ppv = static_cast<ISourceStreamSelector*>(&m_selector);
    else if (IsEqualIID(riid, IID_IDvdPlusControls2))
        *ppv = static_cast<IDvdPlusControls2*>(this);
    else
        return CDSLibBaseObject::NonDelegatingQueryInterface(riid, ppv);
    // The reference is taken through the pointer being returned. For the selector that reaches
    // SelectorPart::AddRef, which counts on the owner, so a held selector keeps the whole preview
    // alive.
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
}

void CDSLibDVDSimplePreview::Close()
{
    // m_pCurrent is only an alias of m_pDvd or m_pCd and owns nothing, so it is cleared before
    // either is deleted. Deleting null is harmless, which lets Close run when nothing is open.
    m_pCurrent = nullptr;
    delete m_pDvd;
    delete m_pCd;
    m_pDvd = nullptr;
    m_pCd = nullptr;
}

HRESULT CDSLibDVDSimplePreview::ConnectRenderers(CDSLibBaseFileSource* source, bool audioFirst)
{
    // Both kinds of pin are required: a source offering video but no audio, or the reverse, is
    // refused with E_FAIL before anything is connected.
    IDSLibCnManager* pins = nullptr;
    if (FAILED(source->GetCnManager(&pins)) || pins == nullptr)
        return E_POINTER;
    if (pins->GetCount(DSLIB_PINKIND_VIDEO) < 1 || pins->GetCount(DSLIB_PINKIND_AUDIO) < 1)
        return E_FAIL;
    // Only the first pin of each kind is used. The pins are not released here, so they are treated
    // as borrowed from the manager.
    IPin* video = pins->GetPin(DSLIB_PINKIND_VIDEO, 0);
    IPin* audio = pins->GetPin(DSLIB_PINKIND_AUDIO, 0);
    // A pin still connected from the previous rendering (the CD chain keeps its visualisation
    // connected across a new selection) stays as it is.
    auto connect = [&](bool isAudio) -> HRESULT {
        IPin* pin = isAudio ? audio : video;
        IPin* peer = nullptr;
        // ConnectedTo hands out a reference on the peer, which is wanted only as proof of a
        // connection and is released at once.
        if (pin != nullptr && pin->ConnectedTo(&peer) == S_OK && peer != nullptr) {
            peer->Release();
            return S_OK;
        }
        return isAudio ? m_pAudio->ConnectRenderer(pin) : m_pVideo->ConnectRenderer(pin, nullptr);
    };
    // The flag picks which renderer goes first and its negation picks the other: false gives video
    // then audio, true gives audio then video. If the first fails, the second is not tried.
    HRESULT hr = connect(audioFirst);
    if (SUCCEEDED(hr))
        hr = connect(!audioFirst);
    if (FAILED(hr))
        return hr;
    // Other success codes from the renderers are folded into S_OK, so callers see either S_OK or a
    // failure.
    return S_OK;
}

HRESULT CDSLibDVDSimplePreview::Open(LPCWSTR path)
{
    Lock lock(&m_lock);
    IMediaControl* control = m_pGraph != nullptr ? m_pGraph->GetControl() : nullptr;
    if (control == nullptr)
        return E_POINTER;
    // The graph is stopped, the stored path emptied and readiness dropped before the new path is
    // looked at, so a null path ends here with just the Close left to do.
    control->Stop();
    m_szPath[0] = L'\0';
    m_bReady = false;
    if (path == nullptr) {
        Close();
        return S_OK;
    }
    // m_szPath holds MAX_PATH characters including the terminator. With MAX_PATH at 260, a path of
    // 259 characters passes and one of 260 is refused.
    if (wcslen(path) >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    HRESULT hr = S_OK;
    {
        // The detector is needed only to fill m_kind. Each step runs only if the one before
        // succeeded, and the detector is deleted on success and failure alike, before any source
        // is created.
        CDSLibPlayerMediaDetector* detector = new (std::nothrow) CDSLibPlayerMediaDetector(nullptr, &hr);
        if (detector == nullptr)
            hr = E_OUTOFMEMORY;
        if (SUCCEEDED(hr))
            hr = detector->AnalyzeW(path);
        if (SUCCEEDED(hr))
            hr = detector->GetSourceKind(&m_kind);
        delete detector;
    }
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    // The previous source is removed before the new one is built on the same graph.
    Close();
    if (IsEqualGUID(m_kind, DSLIB_SOURCEKIND_DVD)) {
        m_pDvd = new (std::nothrow) CDLibDVDPlusSource(m_pGraph, &hr);
        if (m_pDvd == nullptr)
            hr = E_OUTOFMEMORY;
        // hr may already hold a failure from the source's constructor, so the disc is opened only
        // if construction went well.
        if (SUCCEEDED(hr))
            hr = m_pDvd->Open(path);
        // m_pCurrent is set only once both renderers are connected. Until then the forwarding
        // calls would find no source, and a failure leaves the new object to the Close at the end.
        if (SUCCEEDED(hr) && SUCCEEDED(hr = ConnectRenderers(m_pDvd, false)))
            m_pCurrent = m_pDvd;
    } else if (IsEqualGUID(m_kind, DSLIB_SOURCEKIND_MVR)) {
        hr = E_NOTIMPL;   // no preview of DVD-VR discs
    } else if (IsEqualGUID(m_kind, DSLIB_SOURCEKIND_AUDIOCD)) {
        m_pCd = new (std::nothrow) CDSLibAudioCDSource(0, m_pGraph);
        // This constructor takes no result pointer, so Open gives the first error code after the
        // allocation check.
        hr = m_pCd == nullptr ? E_OUTOFMEMORY : m_pCd->Open(path);
        if (SUCCEEDED(hr) && SUCCEEDED(hr = ConnectRenderers(m_pCd, false)))
            m_pCurrent = m_pCd;
    } else {
        // A path the detector recognises as some other kind of media has no source class here.
        hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        wcscpy(m_szPath, path);
        // Applying the selection runs ConnectRenderers a second time, audio first. Pins still
        // connected from the first pass are skipped, and only those the source has disconnected
        // are joined again.
        hr = ApplySelectionLocked();
    }
    // Failures from the source, the connection or the selection meet here. The graph is stopped
    // before Close removes the source, and the path is emptied so that it never names something
    // that is not open.
    if (FAILED(hr)) {
        control->Stop();
        Close();
        m_szPath[0] = L'\0';
        return hr;
    }
    return S_OK;
}

// The caller must hold m_lock. Open uses this directly, while ApplySelection wraps it with the
// lock for outside callers.
HRESULT CDSLibDVDSimplePreview::ApplySelectionLocked()
{
    // Readiness is dropped first and restored only at the end, so a failure in either step leaves
    // the preview not ready.
    m_bReady = false;
    if (m_pCurrent == nullptr)
        return E_POINTER;
    HRESULT hr = m_pCurrent->ApplySelection();
    // The renderers are connected again because applying a selection may have left the source's
    // pins unconnected.
    if (FAILED(hr) || FAILED(hr = ConnectRenderers(m_pCurrent, true)))
        return hr;
    m_bReady = true;
    return S_OK;
}

STDMETHODIMP CDSLibDVDSimplePreview::ApplySelection()
{
    Lock lock(&m_lock);
    return ApplySelectionLocked();
}

HRESULT CDSLibDVDSimplePreview::Run()
{
    Lock lock(&m_lock);
    IMediaControl* control = m_pGraph != nullptr ? m_pGraph->GetControl() : nullptr;
    // The result of the graph is passed on unchanged, so a success code such as S_FALSE, meaning
    // the change of state is still in progress, can reach the caller.
    return control != nullptr ? control->Run() : E_POINTER;
}

HRESULT CDSLibDVDSimplePreview::Pause()
{
    Lock lock(&m_lock);
    IMediaControl* control = m_pGraph != nullptr ? m_pGraph->GetControl() : nullptr;
    return control != nullptr ? control->Pause() : E_POINTER;
}

HRESULT CDSLibDVDSimplePreview::Stop()
{
    Lock lock(&m_lock);
    IMediaControl* control = m_pGraph != nullptr ? m_pGraph->GetControl() : nullptr;
    return control != nullptr ? control->Stop() : E_POINTER;
}

HRESULT CDSLibDVDSimplePreview::SetPosition(REFERENCE_TIME position)
{
    Lock lock(&m_lock);
    IMediaSeeking* seeking = m_pGraph != nullptr ? m_pGraph->GetSeeking() : nullptr;
    if (seeking == nullptr)
        return E_POINTER;
    // Only the current position moves; the stop position is left alone. In DirectShow's default
    // time format the unit is 100 ns, so 10 seconds is 100000000.
    return seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

HRESULT CDSLibDVDSimplePreview::GetPositions(REFERENCE_TIME* current, REFERENCE_TIME* duration)
{
    Lock lock(&m_lock);
    IMediaSeeking* seeking = m_pGraph != nullptr ? m_pGraph->GetSeeking() : nullptr;
    if (seeking == nullptr)
        return E_POINTER;
    // Either pointer may be null when the caller wants just one of the values. S_OK means that the
    // graph offered seeking, not that each query gave a value.
    if (current != nullptr)
        seeking->GetCurrentPosition(current);
    if (duration != nullptr)
        seeking->GetDuration(duration);
    return S_OK;
}

// ---- title and chapter operations ------------------------------------------------------------

#define DSLIB_PREVIEW_SOURCE(body)        \
    Lock lock(&m_lock);                   \
    if (m_pCurrent == nullptr)            \
        return E_POINTER;                 \
    body

// The macro declares the lock in the method's own scope, so it is held until the forwarded call
// has returned. Without an open source the result is E_POINTER.
STDMETHODIMP CDSLibDVDSimplePreview::GetCurrentTitle(int* title) { DSLIB_PREVIEW_SOURCE(return m_pCurrent->GetCurrentTitle(title);) }
STDMETHODIMP CDSLibDVDSimplePreview::SelectTitle(int title)
{
    // Readiness is cleared before the call is forwarded, so it is lost even when the source
    // rejects the title. ApplySelection brings it back.
    DSLIB_PREVIEW_SOURCE(m_bReady = false; return m_pCurrent->SelectTitle(title);)
}
STDMETHODIMP CDSLibDVDSimplePreview::SelectChapter(int title, int chapter)
{
    DSLIB_PREVIEW_SOURCE(m_bReady = false; return m_pCurrent->SelectChapter(title, chapter);)
}
STDMETHODIMP CDSLibDVDSimplePreview::Reserved1(DWORD a, DWORD b, DWORD c, DWORD d)
{
    DSLIB_PREVIEW_SOURCE(return m_pCurrent->Reserved1(a, b, c, d);)
}
STDMETHODIMP CDSLibDVDSimplePreview::Reserved2(DWORD a, DWORD b) { DSLIB_PREVIEW_SOURCE(return m_pCurrent->Reserved2(a, b);) }
STDMETHODIMP CDSLibDVDSimplePreview::Reserved3(DWORD a, DWORD b) { DSLIB_PREVIEW_SOURCE(return m_pCurrent->Reserved3(a, b);) }
STDMETHODIMP CDSLibDVDSimplePreview::Reserved4(DWORD a, DWORD b) { DSLIB_PREVIEW_SOURCE(return m_pCurrent->Reserved4(a, b);) }
STDMETHODIMP CDSLibDVDSimplePreview::Reserved5(DWORD a, DWORD b) { DSLIB_PREVIEW_SOURCE(return m_pCurrent->Reserved5(a, b);) }
STDMETHODIMP CDSLibDVDSimplePreview::GetSelectionSize(LONGLONG* size) { DSLIB_PREVIEW_SOURCE(return m_pCurrent->GetSelectionSize(size);) }
STDMETHODIMP CDSLibDVDSimplePreview::GetSelectionDuration(REFERENCE_TIME* duration)
{
    DSLIB_PREVIEW_SOURCE(return m_pCurrent->GetSelectionDuration(duration);)
}

// ---- source information ------------------------------------------------------------------------

IDSLibSourceMediaInfo* CDSLibDVDSimplePreview::SourceInfo()
{
    IDSLibSourceMediaInfo* info = nullptr;
    // QueryInterface adds a reference to the pointer it returns, so whoever calls this must
    // release it. The caller also holds m_lock, which keeps m_pCurrent from changing meanwhile.
    if (m_pCurrent == nullptr || FAILED(m_pCurrent->QueryInterface(IID_IDSLibSourceMediaInfo, reinterpret_cast<void**>(&info))))
        return nullptr;
    return info;
}

// The result is kept in hr so that the reference from SourceInfo can be released before returning.
#define DSLIB_PREVIEW_INFO(call)                          \
    Lock lock(&m_lock);                                   \
    IDSLibSourceMediaInfo* info = SourceInfo();           \
    if (info == nullptr)                                  \
        return E_POINTER;                                 \
    HRESULT hr = info->call;                              \
    info->Release();                                      \
    return hr;

STDMETHODIMP CDSLibDVDSimplePreview::GetSourceInfo(MediaSourceInfo* out) { DSLIB_PREVIEW_INFO(GetSourceInfo(out)) }
STDMETHODIMP CDSLibDVDSimplePreview::GetAudioStreamCount(int* count) { DSLIB_PREVIEW_INFO(GetAudioStreamCount(count)) }
STDMETHODIMP CDSLibDVDSimplePreview::GetVideoStreamCount(int* count) { DSLIB_PREVIEW_INFO(GetVideoStreamCount(count)) }
STDMETHODIMP CDSLibDVDSimplePreview::GetAudioStreamInfo(int index, MediaAudioStreamInfo* out)
{
    DSLIB_PREVIEW_INFO(GetAudioStreamInfo(index, out))
}
STDMETHODIMP CDSLibDVDSimplePreview::GetVideoStreamInfo(int index, MediaVideoStreamInfo* out)
{
    DSLIB_PREVIEW_INFO(GetVideoStreamInfo(index, out))
}
STDMETHODIMP CDSLibDVDSimplePreview::GetSourceAudioStreamInfo(int index, MediaAudioStreamInfo* out)
{
    DSLIB_PREVIEW_INFO(GetSourceAudioStreamInfo(index, out))
}
STDMETHODIMP CDSLibDVDSimplePreview::GetSourceVideoStreamInfo(int index, MediaVideoStreamInfo* out)
{
    DSLIB_PREVIEW_INFO(GetSourceVideoStreamInfo(index, out))
}

// ---- stream selection --------------------------------------------------------------------------

ISourceStreamSelector* CDSLibDVDSimplePreview::SelectorPart::Source()
{
    // The same pattern as SourceInfo, reached through the owner because this part has no state
    // beyond its back pointer.
    ISourceStreamSelector* selector = nullptr;
    if (m_owner->m_pCurrent == nullptr ||
        FAILED(m_owner->m_pCurrent->QueryInterface(IID_ISourceStreamSelector, reinterpret_cast<void**>(&selector))))
        return nullptr;
    return selector;
}

// needReady: the call is refused with E_ACCESSDENIED until the selection was applied.
#define DSLIB_PREVIEW_SELECT(needReady, call)                \
    Lock lock(&m_owner->m_lock);                             \
    ISourceStreamSelector* selector = Source();              \
    if (selector == nullptr)                                 \
        return E_POINTER;                                    \
    if ((needReady) && !m_owner->m_bReady) {                 \
        selector->Release();                                 \
        return E_ACCESSDENIED;                               \
    }                                                        \
    HRESULT hr = selector->call;                             \
    selector->Release();                                     \
    return hr;

// Counting streams does not need an applied selection. In the macro a missing source is tested
// before readiness, so a closed preview answers E_POINTER and not E_ACCESSDENIED.
STDMETHODIMP CDSLibDVDSimplePreview::SelectorPart::GetAudioStreamCount(int* count) { DSLIB_PREVIEW_SELECT(false, GetAudioStreamCount(count)) }
STDMETHODIMP CDSLibDVDSimplePreview::SelectorPart::GetAudioStreamInfo(int index, BYTE* selected, DvdAudioStreamInfo* info)
{
    DSLIB_PREVIEW_SELECT(false, GetAudioStreamInfo(index, selected, info))
}
STDMETHODIMP CDSLibDVDSimplePreview::SelectorPart::SelectAudioStream(int index, int unused)
{
    // After SelectTitle this returns E_ACCESSDENIED until ApplySelection succeeds; a successful
    // Open has already applied the selection once.
    DSLIB_PREVIEW_SELECT(true, SelectAudioStream(index, unused))
}
STDMETHODIMP CDSLibDVDSimplePreview::SelectorPart::SelectAudioStreamById(int streamId, int unused)
{
    DSLIB_PREVIEW_SELECT(true, SelectAudioStreamById(streamId, unused))
}
STDMETHODIMP CDSLibDVDSimplePreview::SelectorPart::GetSubpictureCount(int* count) { DSLIB_PREVIEW_SELECT(false, GetSubpictureCount(count)) }
STDMETHODIMP CDSLibDVDSimplePreview::SelectorPart::GetSubpictureInfo(int index, BYTE* selected, DvdSubpictureInfo* info)
{
    DSLIB_PREVIEW_SELECT(true, GetSubpictureInfo(index, selected, info))
}
STDMETHODIMP CDSLibDVDSimplePreview::SelectorPart::SelectSubpicture(int index, int unused)
{
    DSLIB_PREVIEW_SELECT(false, SelectSubpicture(index, unused))
}
STDMETHODIMP CDSLibDVDSimplePreview::SelectorPart::SelectSubpictureById(int streamId, int unused)
{
    DSLIB_PREVIEW_SELECT(true, SelectSubpictureById(streamId, unused))
}

// ---- renderer forwarders ---------------------------------------------------------------------

#define DSLIB_PREVIEW_RENDERER(wrapper, call) \
    Lock lock(&m_lock);                        \
    if ((wrapper) == nullptr)                  \
        return E_POINTER;                      \
    return (wrapper)->call;

// These calls test only the renderer wrapper, not m_pCurrent. The wrappers are created in the
// constructor, so window and volume calls are passed on even when no source is open.
STDMETHODIMP CDSLibDVDSimplePreview::GetRendererClsid(CLSID* clsid) { DSLIB_PREVIEW_RENDERER(m_pVideo, GetRendererClsid(clsid)) }
STDMETHODIMP CDSLibDVDSimplePreview::SetVideoWindow(HWND owner, long style, int x, int y, int width, int height)
{
    DSLIB_PREVIEW_RENDERER(m_pVideo, SetVideoWindow(owner, style, x, y, width, height))
}
STDMETHODIMP CDSLibDVDSimplePreview::SetFullScreen(BOOL on, HWND drain) { DSLIB_PREVIEW_RENDERER(m_pVideo, SetFullScreen(on, drain)) }
STDMETHODIMP CDSLibDVDSimplePreview::IsFullScreen(BOOL* on) { DSLIB_PREVIEW_RENDERER(m_pVideo, IsFullScreen(on)) }
STDMETHODIMP CDSLibDVDSimplePreview::GetVideoWindow(HWND* window) { DSLIB_PREVIEW_RENDERER(m_pVideo, GetVideoWindow(window)) }
STDMETHODIMP CDSLibDVDSimplePreview::GetCurrentImage(long* size, long* image)
{
    DSLIB_PREVIEW_RENDERER(m_pVideo, GetCurrentImage(size, image))
}
STDMETHODIMP CDSLibDVDSimplePreview::GetVolume(long* volume) { DSLIB_PREVIEW_RENDERER(m_pAudio, GetVolume(volume)) }
STDMETHODIMP CDSLibDVDSimplePreview::SetVolume(long volume) { DSLIB_PREVIEW_RENDERER(m_pAudio, SetVolume(volume)) }
STDMETHODIMP CDSLibDVDSimplePreview::GetBalance(long* balance) { DSLIB_PREVIEW_RENDERER(m_pAudio, GetBalance(balance)) }
STDMETHODIMP CDSLibDVDSimplePreview::SetBalance(long balance) { DSLIB_PREVIEW_RENDERER(m_pAudio, SetBalance(balance)) }
