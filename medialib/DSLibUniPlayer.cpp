/*
 * Turns a path into a connected DirectShow graph. SetFileName stops the graph, takes the old chain
 * apart and opens a source, and BuildPlayback then joins the source's first video and audio pins
 * to renderers or, in grab mode, leads the video through a sample grabber. Grabbed frames arrive
 * in SampleCB, go through OnSample into one snapshot buffer and are read back with CopySnapshot.
 * The snapshot and the stream records are filled only by an open in grab mode. m_lock guards all
 * of this; the private build and close methods do not take it themselves and rely on their caller
 * holding it.
 */
#include "DSLibUniPlayer.h"
#include "DSLibLock.h"
#include "DSLibUniFileSource.h"

#include <dvdmedia.h>
#include <new>

using dslib::Lock;
using dslib::SafeRelease;

namespace {

// Drops one pin reference at the end of the scope, so the failure paths of BuildGrabber need no
// release calls. It must not be copied: both copies would release the same reference.
struct PinRef {
    IPin* p = nullptr;
    ~PinRef() { SafeRelease(p); }
};
// The same for a filter. The graph holds its own reference to a filter added to it, so the filter
// stays in the chain after this one is dropped.
struct FilterRef {
    IBaseFilter* p = nullptr;
    ~FilterRef() { SafeRelease(p); }
};

// Also the offset of the first image byte in the snapshot buffer.
constexpr size_t kBitmapHeader = sizeof(BITMAPINFOHEADER);   // 40

} // namespace

// ---- grabber callback ----------------------------------------------------------------------

STDMETHODIMP CDSLibUPGrabberCB::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    // No reference is counted here, since AddRef and Release only return constants; the object
    // lives until the player deletes it.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISampleGrabberCB)) {
        *ppv = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CDSLibUPGrabberCB::SampleCB(double, IMediaSample* sample)
{
    // Called by the grabber while the graph streams, not by the thread that opened the file, which
    // is why OnSample takes the player's lock.
    return m_pPlayer != nullptr && sample != nullptr ? m_pPlayer->OnSample(sample) : E_POINTER;
}

STDMETHODIMP CDSLibUPGrabberCB::BufferCB(double, BYTE*, long)
{
    // Not used by the grabber here: BuildGrabber registers the callback with method 0, which
    // selects SampleCB.
    return E_NOTIMPL;
}

// ---- player ----------------------------------------------------------------------------------

CDSLibUniPlayer::CDSLibUniPlayer(IUnknown* outer, HRESULT* phr, HWND owner, const long* style, const POINT* position,
                                 const SIZE* size, bool grab)
    : CDSLibBaseObject("CDSLibUniPlayer", outer), m_pGraph(nullptr), m_bGrab(grab), m_hOwner(nullptr), m_style(0),
      m_x(0), m_y(0), m_width(0), m_height(0), m_pControls(nullptr), m_pSource(nullptr), m_pVideo(nullptr),
      m_pAudio(nullptr), m_pGrabberCB(nullptr), m_grabType(), m_pSnapshot(nullptr), m_snapshotSize(0),
      m_latestBytes(0), m_videoInfo(), m_audioInfo()
{
    // Must come before the audio renderer is made, because that is given the address of this lock.
    InitializeCriticalSection(&m_lock);
    m_szPath[0] = L'\0';
    m_log.Print("CDSLibUniPlayer::CDSLibUniPlayer Start");
    HRESULT hr = S_OK;
    // The graph's constructor reports failure by throwing a pointer, which the catcher has to
    // delete. After either catch m_pGraph is still null and hr tells why.
    try {
        m_pGraph = new CDSLibGraph();
    } catch (bad_hresult* failure) {
        hr = failure->hr;
        delete failure;
    } catch (...) {
        hr = E_OUTOFMEMORY;
    }
    // Whether m_hOwner is null later decides if BuildPlayback and BuildGrabber connect a video
    // renderer at all.
    if (owner != nullptr) {
        m_hOwner = owner;
        if (style != nullptr)
            m_style = *style;
        if (position != nullptr) {
            m_x = position->x;
            m_y = position->y;
        }
        if (size != nullptr) {
            m_width = size->cx;
            m_height = size->cy;
        }
    }
    // Each object is allocated without throwing, so a failure shows as a null pointer or in made.
    // The initializer list has set every pointer to null, so the destructor can clean up whichever
    // of them were made.
    if (SUCCEEDED(hr)) {
        m_pGrabberCB = new (std::nothrow) CDSLibUPGrabberCB(this);
        m_pControls = new (std::nothrow) CDSLibBaseControls(GetOwner(), m_pGraph);
        HRESULT made = S_OK;
        m_pVideo = new (std::nothrow) CDSLibBaseVideoRenderer("UniPlayer video", nullptr, &made, m_pGraph);
        if (m_pVideo == nullptr || m_pGrabberCB == nullptr || m_pControls == nullptr)
            hr = E_OUTOFMEMORY;
        else if (FAILED(made))
            hr = made;
        if (SUCCEEDED(hr)) {
            // Reached only with made still S_OK, so the variable can serve a second time.
            m_pAudio = new (std::nothrow) CDSLibBaseAudioRenderer("UniPlayer audio", nullptr, &made, m_pGraph, &m_lock);
            hr = m_pAudio == nullptr ? E_OUTOFMEMORY : made;
        }
    }
    if (phr != nullptr)
        *phr = hr;
}

CDSLibUniPlayer::~CDSLibUniPlayer()
{
    {
        // The graph is stopped before its filters are taken out. The inner block ends the lock's
        // scope before the critical section is deleted below.
        Lock lock(&m_lock);
        DSLibFreeMediaType(&m_grabType);
        if (m_pControls != nullptr)
            m_pControls->Stop();
        CloseSource();
        delete[] m_pSnapshot;
        m_pSnapshot = nullptr;
    }
    // The controls and both renderers were given the graph's pointer, so they go before the graph.
    delete m_pControls;
    delete m_pVideo;
    delete m_pAudio;
    delete m_pGrabberCB;
    m_filters.Clear();
    delete m_pGraph;
    // Comes last, since the audio renderer was given this lock's address and must be gone by now.
    DeleteCriticalSection(&m_lock);
}

void CDSLibUniPlayer::CloseSource()
{
    // The source goes first, then the filters that AddListed put in the graph, such as the grabber
    // and the null renderers. The graph should already be stopped, as both callers see to.
    delete m_pSource;
    m_pSource = nullptr;
    // The list is emptied only after this step, which needs its entries to know what to remove.
    if (m_pGraph != nullptr)
        m_filters.RemoveAllFromGraph(m_pGraph->GetGraph());
    m_filters.Clear();
}

STDMETHODIMP CDSLibUniPlayer::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    Lock lock(&m_lock);
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IFileSinkFilter)) {
        *ppv = static_cast<IFileSinkFilter*>(this);
    } else if (IsEqualIID(riid, IID_IDSLibBaseControls)) {
        if (m_pControls == nullptr)
            return E_POINTER;
        *ppv = static_cast<IDSLibBaseControls*>(m_pControls);
    } else if (IsEqualIID(riid, IID_IDSLibBaseVideoRenderer)) {
        *ppv = static_cast<IDSLibBaseVideoRenderer*>(this);
    } else if (IsEqualIID(riid, IID_IDSLibBaseAudioRenderer)) {
        *ppv = static_cast<IDSLibBaseAudioRenderer*>(this);
    } else {
        return CDSLibBaseObject::NonDelegatingQueryInterface(riid, ppv);
    }
    // Counted through the pointer handed out, so the reference goes to the object behind that
    // interface; for IDSLibBaseControls that is the controls object and not the player.
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
}

STDMETHODIMP CDSLibUniPlayer::SetFileName(LPCOLESTR path, const AM_MEDIA_TYPE*)
{
    Lock lock(&m_lock);
    if (m_pGraph == nullptr || m_pGraph->GetFilterGraph2() == nullptr || m_pGraph->GetControl() == nullptr)
        return E_POINTER;
    // DirectShow pins can be disconnected only while their filters are stopped, so this precedes
    // everything else. If stopping or detaching a renderer fails, the method returns with the old
    // source still in place.
    HRESULT hr = m_pGraph->GetControl()->Stop();
    if (FAILED(hr))
        return hr;
    if (m_pVideo != nullptr && FAILED(hr = m_pVideo->RemoveRenderer()))
        return hr;
    if (m_pAudio != nullptr && FAILED(hr = m_pAudio->RemoveRenderer()))
        return hr;
    // From here on the old file is closed, whatever becomes of the new path: a null, too long or
    // unreadable one does not bring it back.
    CloseSource();
    m_szPath[0] = L'\0';
    // CopySnapshot reports zero frame bytes until the next sample arrives.
    m_latestBytes = 0;
    if (path == nullptr)
        return S_FALSE;
    // The kept path (and the segment records) hold 259 characters: a longer path is refused,
    // never cut to another file's name.
    if (wcslen(path) >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    wcscpy(m_szPath, path);
    m_pSource = new (std::nothrow) CDSLibUniFileSource(m_pGraph);
    if (m_pSource == nullptr)
        return E_OUTOFMEMORY;
    hr = m_pSource->Open(m_szPath);
    if (FAILED(hr)) {
        m_log.Print("CDSLibUniPlayer::SetFileName Error: Can't Open input media...");
        CloseSource();
        return hr;
    }
    // If this fails, the source and any filters already listed stay until the next SetFileName or
    // the destructor closes them.
    return BuildPlayback();
}

STDMETHODIMP CDSLibUniPlayer::GetCurFile(LPOLESTR*, AM_MEDIA_TYPE*)
{
    return E_NOTIMPL;
}

HRESULT CDSLibUniPlayer::AddListed(REFCLSID clsid, LPCWSTR name, IBaseFilter** ppFilter)
{
    // Only a filter that really was added is listed, so CloseSource finds exactly those to remove.
    // The caller releases the reference it gets in ppFilter.
    HRESULT hr = m_pGraph->AddFilterByClsid(ppFilter, clsid, name);
    if (SUCCEEDED(hr))
        m_filters.Add(*ppFilter);
    return hr;
}

HRESULT CDSLibUniPlayer::BuildPlayback()
{
    IDSLibCnManager* pins = nullptr;
    if (m_pSource == nullptr || FAILED(m_pSource->GetCnManager(&pins)) || pins == nullptr)
        return E_POINTER;
    // Only the first pin of each kind is used. A file with neither gives S_OK with nothing
    // connected.
    IPin* video = pins->GetCount(DSLIB_PINKIND_VIDEO) > 0 ? pins->GetPin(DSLIB_PINKIND_VIDEO, 0) : nullptr;
    IPin* audio = pins->GetCount(DSLIB_PINKIND_AUDIO) > 0 ? pins->GetPin(DSLIB_PINKIND_AUDIO, 0) : nullptr;
    HRESULT hr = S_OK;
    if (audio != nullptr) {
        if (m_pAudio == nullptr) {
            HRESULT made = S_OK;
            m_pAudio = new (std::nothrow) CDSLibBaseAudioRenderer("UniPlayer audio", nullptr, &made, m_pGraph, &m_lock);
            if (m_pAudio == nullptr)
                return E_OUTOFMEMORY;
            if (FAILED(made))
                return made;
        }
    } else if (m_pAudio != nullptr && FAILED(hr = m_pAudio->RemoveRenderer())) {
        return hr;
    }
    // BuildGrabber connects both pins itself. Without a video pin grab mode builds nothing, so the
    // audio pin stays unconnected too.
    if (m_bGrab)
        return video != nullptr ? BuildGrabber(video, audio) : S_OK;
    // Without an owner window the video pin is left unconnected and only the audio plays.
    if (m_hOwner != nullptr && video != nullptr) {
        if (FAILED(hr = m_pVideo->ConnectRenderer(video, nullptr)) ||
            FAILED(hr = m_pVideo->SetVideoWindow(m_hOwner, m_style, m_x, m_y, m_width, m_height)))
            return hr;
    }
    if (audio != nullptr && FAILED(hr = m_pAudio->ConnectRenderer(audio)))
        return hr;
    return S_OK;
}

HRESULT CDSLibUniPlayer::BuildGrabber(IPin* video, IPin* audio)
{
    IGraphBuilder* graph = m_pGraph->GetGraph();
    FilterRef grabberFilter;
    HRESULT hr = AddListed(CLSID_SampleGrabber, L"Sample Grabber", &grabberFilter.p);
    if (FAILED(hr))
        return hr;
    ISampleGrabber* grabber = nullptr;
    if (FAILED(hr = grabberFilter.p->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&grabber))))
        return hr;
    DSLibFreeMediaType(&m_grabType);
    // Only the major type and subtype are set. Frame size and format block stay open and are read
    // back from the connection below.
    m_grabType = AM_MEDIA_TYPE();
    m_grabType.majortype = MEDIATYPE_Video;
    m_grabType.subtype = MEDIASUBTYPE_RGB24;
    // The type has to be set before Connect, which then brings in whatever filters are needed to
    // turn the video into RGB24.
    hr = grabber->SetMediaType(&m_grabType);
    if (SUCCEEDED(hr))
        hr = grabber->SetCallback(m_pGrabberCB, 0);
    PinRef in, out;
    // The first step that fails leaves its code in hr and skips the rest, here and in the branches
    // below.
    if (SUCCEEDED(hr) && SUCCEEDED(hr = GetInputPin(grabberFilter.p, 0, &in.p)) &&
        SUCCEEDED(hr = graph->Connect(video, in.p)))
        hr = GetOutputPin(grabberFilter.p, 0, &out.p);
    if (SUCCEEDED(hr)) {
        // With no window, null renderers end the chains: samples still flow through the grabber
        // and are then discarded.
        if (m_hOwner == nullptr) {
            FilterRef nullVideo, nullAudio;
            PinRef nullIn, audioIn;
            if (SUCCEEDED(hr = AddListed(CLSID_NullRenderer, L"Null Video", &nullVideo.p)) &&
                SUCCEEDED(hr = GetInputPin(nullVideo.p, 0, &nullIn.p)))
                hr = graph->Connect(out.p, nullIn.p);
            if (SUCCEEDED(hr) && audio != nullptr && SUCCEEDED(hr = AddListed(CLSID_NullRenderer, L"Null Audio", &nullAudio.p)) &&
                SUCCEEDED(hr = GetInputPin(nullAudio.p, 0, &audioIn.p)))
                hr = graph->Connect(audio, audioIn.p);
        } else {
            if (SUCCEEDED(hr = m_pVideo->ConnectRenderer(out.p, nullptr)))
                hr = m_pVideo->SetVideoWindow(m_hOwner, m_style, m_x, m_y, m_width, m_height);
            if (SUCCEEDED(hr) && audio != nullptr)
                hr = m_pAudio->ConnectRenderer(audio);
        }
    }
    AM_MEDIA_TYPE connected = {};
    if (SUCCEEDED(hr))
        hr = grabber->GetConnectedMediaType(&connected);
    // The grabber is held by a plain pointer, so no return may be added between its successful
    // query and this release.
    grabber->Release();
    if (FAILED(hr))
        return hr;

    // The snapshot buffer: the bitmap header, then one frame.
    const bool rgb24 = IsEqualGUID(connected.majortype, MEDIATYPE_Video) &&
                       IsEqualGUID(connected.subtype, MEDIASUBTYPE_RGB24) &&
                       IsEqualGUID(connected.formattype, FORMAT_VideoInfo) && connected.pbFormat != nullptr &&
                       connected.cbFormat >= sizeof(VIDEOINFOHEADER);
    // The format block may be read as a VIDEOINFOHEADER only once its format type and length have
    // been checked. A FORMAT_VideoInfo2 connection is refused as well.
    if (!rgb24) {
        DSLibFreeMediaType(&connected);
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Copied by value, because the next line frees the block it lies in.
    const BITMAPINFOHEADER header = reinterpret_cast<const VIDEOINFOHEADER*>(connected.pbFormat)->bmiHeader;
    DSLibFreeMediaType(&connected);
    // A negative height marks a top-down bitmap; the size needs the magnitude, so -480 counts as
    // 480.
    const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // The limits keep the product below in range: 16384 * 16384 * 3 is 805306368, which fits even
    // a 32-bit size_t.
    if (header.biWidth <= 0 || header.biWidth > 16384 || height <= 0 || height > 16384)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // A stated image size wins. With biSizeImage 0, a 640 x 480 frame gives 640 * 480 * 3 = 921600
    // bytes, and the whole snapshot 921640.
    const size_t image = header.biSizeImage != 0 ? header.biSizeImage
                                                  : static_cast<size_t>(header.biWidth) * static_cast<size_t>(height) * 3;
    // The parentheses zero the buffer, so a snapshot copied before the first frame shows a black
    // image and not stray memory.
    BYTE* buffer = new (std::nothrow) BYTE[kBitmapHeader + image]();
    if (buffer == nullptr)
        return E_OUTOFMEMORY;
    // The header keeps the sign of biHeight, so a reader can still tell the row order. The old
    // buffer is given up only now that the new one exists.
    memcpy(buffer, &header, kBitmapHeader);
    delete[] m_pSnapshot;
    m_pSnapshot = buffer;
    m_snapshotSize = kBitmapHeader + image;
    m_latestBytes = 0;
    // These are the source's pins, so the records describe the streams as the source delivers
    // them, not the grabber's RGB24 output.
    return FillStreamRecords(video, audio);
}

HRESULT CDSLibUniPlayer::FillStreamRecords(IPin* video, IPin* audio)
{
    // Whatever cannot be found out is no error: the method still returns S_OK, with -1 for an
    // unknown duration or frame rate.
    m_videoInfo = MediaVideoStreamInfo();
    m_audioInfo = MediaAudioStreamInfo();
    m_videoInfo.size = sizeof(MediaVideoStreamInfo);
    m_audioInfo.size = sizeof(MediaAudioStreamInfo);
    WAVEFORMATEX wave = {};
    if (audio != nullptr && SUCCEEDED(GetPinWaveFormat(audio, &wave))) {
        m_audioInfo.formatTag = wave.wFormatTag;
        m_audioInfo.channels = wave.nChannels;
        m_audioInfo.samplesPerSec = wave.nSamplesPerSec;
        m_audioInfo.avgBytesPerSec = wave.nAvgBytesPerSec;
        m_audioInfo.bitsPerSample = wave.wBitsPerSample;
    }
    VIDEOINFOHEADER2 header = {};
    // If this fails the header stays zeroed, and the frame rate is then looked for in the file
    // itself.
    if (SUCCEEDED(GetPinVideoHeader(video, &header))) {
        m_videoInfo.width = header.bmiHeader.biWidth;
        m_videoInfo.height = header.bmiHeader.biHeight;
        m_videoInfo.planes = header.bmiHeader.biPlanes;
        m_videoInfo.bitCount = header.bmiHeader.biBitCount;
        m_videoInfo.compression = header.bmiHeader.biCompression;
        m_videoInfo.aspectX = header.dwPictAspectRatioX;
        m_videoInfo.aspectY = header.dwPictAspectRatioY;
    }
    REFERENCE_TIME duration = 0;
    // Durations count units of 100 ns: 50000000 becomes 5.0 seconds.
    if (SUCCEEDED(m_pControls->GetDuration(&duration)) && duration > 0) {
        m_videoInfo.duration = duration;
        m_videoInfo.durationSeconds = duration * 1e-7;
        m_audioInfo.durationSeconds = duration * 1e-7;
    } else {
        m_videoInfo.duration = -1;
        m_videoInfo.durationSeconds = -1;
        m_audioInfo.durationSeconds = -1;
    }
    m_videoInfo.frameRate = -1;
    // The time per frame is in the same units: 400000 gives 25 frames per second.
    if (header.AvgTimePerFrame > 0) {
        m_videoInfo.frameRate = 10000000.0 / static_cast<double>(header.AvgTimePerFrame);
    } else {
        // The media detector opens the file a second time by m_szPath, so the path must be stored
        // before the playback chain is built.
        IMediaDet* detector = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet,
                                       reinterpret_cast<void**>(&detector)))) {
            BSTR name = SysAllocString(m_szPath);
            LONG streams = 0;
            if (name != nullptr && SUCCEEDED(detector->put_Filename(name)) && SUCCEEDED(detector->get_OutputStreams(&streams))) {
                // The search ends at the first video stream, even when that one reports no usable
                // rate; frameRate then stays -1.
                for (LONG i = 0; i < streams; ++i) {
                    GUID major = GUID_NULL;
                    double rate = 0;
                    if (SUCCEEDED(detector->put_CurrentStream(i)) && SUCCEEDED(detector->get_StreamType(&major)) &&
                        IsEqualGUID(major, MEDIATYPE_Video)) {
                        if (SUCCEEDED(detector->get_FrameRate(&rate)) && rate > 0)
                            m_videoInfo.frameRate = rate;
                        break;
                    }
                }
            }
            // SysFreeString accepts null, so a failed allocation needs no case of its own.
            SysFreeString(name);
            detector->Release();
        }
    }
    return S_OK;
}

// The frame is copied while the sample is still held: the sample's buffer goes back to its
// allocator when the callback returns and must not be read afterwards.
HRESULT CDSLibUniPlayer::OnSample(IMediaSample* sample)
{
    // The lock CopySnapshot also takes, so a reader never gets a half-written frame.
    Lock lock(&m_lock);
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr)) {
        OutputDebugStringA("SampleCB: GetPointer FAILED\n");
        return hr;
    }
    // With no room for an image the sample is passed over with S_OK, which is no error to the
    // grabber.
    if (m_pSnapshot == nullptr || m_snapshotSize <= kBitmapHeader)
        return S_OK;
    // A sample that states no data length is taken at its full buffer size.
    long length = sample->GetActualDataLength();
    if (length <= 0)
        length = sample->GetSize();
    const size_t bytes = length > 0 ? static_cast<size_t>(length) : 0;
    const size_t room = m_snapshotSize - kBitmapHeader;
    // Cut to the room behind the header: with room for 921600 bytes, a sample of 1000000 is copied
    // only up to 921600. After a shorter sample the rest of the buffer keeps older bytes, and
    // m_latestBytes tells where the new ones end.
    m_latestBytes = bytes < room ? bytes : room;
    memcpy(m_pSnapshot + kBitmapHeader, data, m_latestBytes);
    return S_OK;
}

HRESULT CDSLibUniPlayer::CopySnapshot(BYTE* buffer, size_t capacity, size_t* size, size_t* frameBytes)
{
    Lock lock(&m_lock);
    if (size == nullptr)
        return E_POINTER;
    *size = m_snapshotSize;
    if (frameBytes != nullptr)
        *frameBytes = m_latestBytes;
    if (m_pSnapshot == nullptr)
        return S_FALSE;
    // The sizes are already written here, so a caller can pass a null buffer first, take
    // E_INVALIDARG and allocate *size bytes. With no snapshot at all the answer is S_FALSE.
    if (buffer == nullptr || capacity < m_snapshotSize)
        return E_INVALIDARG;
    memcpy(buffer, m_pSnapshot, m_snapshotSize);
    return S_OK;
}

HRESULT CDSLibUniPlayer::GetStreamRecords(MediaVideoStreamInfo* video, MediaAudioStreamInfo* audio)
{
    Lock lock(&m_lock);
    if (video == nullptr && audio == nullptr)
        return E_POINTER;
    // Either pointer may be null when only one record is wanted.
    if (video != nullptr)
        *video = m_videoInfo;
    if (audio != nullptr)
        *audio = m_audioInfo;
    return S_OK;
}

// ---- renderer forwarders ---------------------------------------------------------------------

#define DSLIB_FORWARD(wrapper, call)      \
    Lock lock(&m_lock);                   \
    if ((wrapper) == nullptr)             \
        return E_POINTER;                 \
    return (wrapper)->call;

// The macro supplies the whole body, including the lock and the return. A null renderer, as after
// a failed construction, gives E_POINTER.
STDMETHODIMP CDSLibUniPlayer::GetRendererClsid(CLSID* clsid) { DSLIB_FORWARD(m_pVideo, GetRendererClsid(clsid)) }
STDMETHODIMP CDSLibUniPlayer::SetVideoWindow(HWND owner, long style, int x, int y, int width, int height)
{
    DSLIB_FORWARD(m_pVideo, SetVideoWindow(owner, style, x, y, width, height))
}
STDMETHODIMP CDSLibUniPlayer::SetFullScreen(BOOL on, HWND drain) { DSLIB_FORWARD(m_pVideo, SetFullScreen(on, drain)) }
STDMETHODIMP CDSLibUniPlayer::IsFullScreen(BOOL* on) { DSLIB_FORWARD(m_pVideo, IsFullScreen(on)) }
STDMETHODIMP CDSLibUniPlayer::GetVideoWindow(HWND* window) { DSLIB_FORWARD(m_pVideo, GetVideoWindow(window)) }
STDMETHODIMP CDSLibUniPlayer::GetCurrentImage(long* size, long* image) { DSLIB_FORWARD(m_pVideo, GetCurrentImage(size, image)) }
// Volume and balance go to the audio renderer, the calls above to the video renderer.
STDMETHODIMP CDSLibUniPlayer::GetVolume(long* volume) { DSLIB_FORWARD(m_pAudio, GetVolume(volume)) }
STDMETHODIMP CDSLibUniPlayer::SetVolume(long volume) { DSLIB_FORWARD(m_pAudio, SetVolume(volume)) }
STDMETHODIMP CDSLibUniPlayer::GetBalance(long* balance) { DSLIB_FORWARD(m_pAudio, GetBalance(balance)) }
STDMETHODIMP CDSLibUniPlayer::SetBalance(long balance) { DSLIB_FORWARD(m_pAudio, SetBalance(balance)) }
