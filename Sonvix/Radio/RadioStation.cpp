/*
 * Runs one internet radio station on a CDSLibHttpRadio2 graph, which can play the stream, record
 * it or do both at once. Play and Record create the graph on first need through StartPlaying and
 * ConfigureRadio; stopping keeps it for reuse, and ReleaseRadio deletes it. The playing and
 * recording flags decide whether a stop ends the whole graph or just one of the two uses. The
 * graph reports to the static Callback, which keeps a bitrate total shared by the stations and
 * posts a copy of each report to the form's window.
 */
#include "RadioStation.h"

#include "DSLibGraph.h"
#include "DSLibHttpRadio2.h"
#include "RadioCommon.h"
#include "StationNaming.h"

#include <new>
#include <string>

namespace {

// Stations on different threads share these values, so every access below uses an Interlocked
// function. The limit is in kbps and stays 1000 until SetBandwidthLimit is called.
volatile LONG s_totalBitrate = 0;
volatile LONG s_lastStationId = 0;
volatile LONG s_bandwidthLimit = 1000;

int ProfileInt(LPCSTR entry, int fallback)
{
    CWinApp* app = AfxGetApp();
    return app != nullptr ? int(app->GetProfileInt("Settings", entry, fallback)) : fallback;
}

CString ProfileString(LPCSTR entry, LPCSTR fallback)
{
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->GetProfileString("Settings", entry, fallback) : CString(fallback);
}

}  // namespace

// Copies the settings, so later edits of the entry do not reach this station. The entry must not
// be null. Ids start at 1 and travel with the posted events, so a message still queued after the
// station is deleted holds no dangling pointer.
RadioStation::RadioStation(StationEntry* entry)
    : m_nId(UINT(InterlockedIncrement(&s_lastStationId))),
      m_pEntry(entry),
      m_strUrl(entry->strUrl),
      m_strTitle(entry->strTitle),
      m_strType(entry->strType),
      m_strBitrate(entry->strBitrate),
      m_strGenre(entry->strGenre),
      m_strBlackList(entry->strBlackList),
      m_nOffset(entry->nOffset),
      m_nOverlap(entry->nOverlap),
      m_nSplitSize(entry->nSplitSize),
      m_nSplitMode(entry->nSplitMode),
      m_strTitleFormat(entry->strTitleFormat)
{
    m_endTime.SetStatus(COleDateTime::null);
    entry->pStation = this;
}

RadioStation::~RadioStation()
{
    // The entry may point to another station by now, and that pointer must stay. m_pEntry is
    // cleared last because ReleaseRadio still writes the status text through it.
    if (m_pEntry != nullptr && m_pEntry->pStation == this)
        m_pEntry->pStation = nullptr;
    ReleaseRadio();
    m_pEntry = nullptr;
}

void RadioStation::ReleaseRadio()
{
    // Callback gets this object as its user data, so it is detached before the graph is stopped
    // and deleted. Without a graph only the status text is emptied.
    if (m_pRadio != nullptr) {
        TraceMessage(g_Trace, RADIO_TRACE, "Delete HTTPRadio('%s'/'%s')\n", (LPCSTR)m_strTitle, (LPCSTR)m_strUrl);
        m_pRadio->SetCallback(nullptr, nullptr, nullptr, nullptr);
        m_pRadio->Stop();
        delete m_pRadio;
        m_pRadio = nullptr;
    }
    SetStatusText("");
}

void RadioStation::SetStatusText(LPCSTR text)
{
    if (m_pEntry != nullptr)
        m_pEntry->strStatus = text != nullptr ? text : "";
}

CString RadioStation::GetStatusText() const
{
    return m_pEntry != nullptr ? m_pEntry->strStatus : CString();
}

void RadioStation::RememberForm(IRadioStationOwner* form)
{
    // The window handle is kept beside the pointer so that Callback, on a reader thread, need not
    // call the form. A null form clears both, and later events are then dropped.
    m_pForm = form;
    m_hFormWnd = form != nullptr ? form->GetRadioWindow() : nullptr;
}

CString RadioStation::GetStationFileName() const
{
    int length = ProfileInt("UseStationNameAsFileNameLength", 16);
    return CString(radio::StationFileName(std::string((LPCSTR)m_strTitle), length).c_str());
}

CString RadioStation::GetDefaultFileName() const
{
    // The station name is used unless it gives an empty file name or the setting is 0; then
    // "DefaultFileName" applies, and without that the application's name.
    CString name = GetStationFileName();
    if (name.IsEmpty() || ProfileInt("UseStationNameAsFileName", 1) == 0)
        name = ProfileString("DefaultFileName", AfxGetAppName() != nullptr ? AfxGetAppName() : "");
    return CString(radio::TrimBlanksAndDashes(std::string((LPCSTR)name)).c_str());
}

// Only creates the graph and sets it up; Play and Record start the stream. An existing graph is
// left as it is and counts as success.
HRESULT RadioStation::StartPlaying(IRadioStationOwner* form)
{
    TraceMessage(g_Trace, RADIO_TRACE, "StartPlaying('%s'/'%s')\n", (LPCSTR)m_strTitle, (LPCSTR)m_strUrl);
    if (m_pRadio != nullptr)
        return S_OK;
    if (form != nullptr)
        RememberForm(form);
    HRESULT hr = E_FAIL;
    CDSLibHttpRadio2* radio = nullptr;
    try {
        radio = new CDSLibHttpRadio2(&hr);
    } catch (bad_hresult* e) {
        // The graph could not be made: the wrapper reports it by throwing.
        hr = e != nullptr && FAILED(e->hr) ? e->hr : E_FAIL;
        delete e;
        radio = nullptr;
    } catch (...) {
        hr = E_OUTOFMEMORY;
        radio = nullptr;
    }
    // The constructor can also fail without throwing and leave its error in hr, so both the
    // pointer and hr are tested.
    if (radio == nullptr || FAILED(hr)) {
        TraceMessage(g_Trace, RADIO_TRACE, "new CDSLibHttpRadio2 failed!!!\n");
        delete radio;
        return FAILED(hr) ? hr : E_FAIL;
    }
    m_pRadio = radio;
    return ConfigureRadio();
}

HRESULT RadioStation::ConfigureRadio()
{
    // Failures of the callback, the formats and the splitting are returned; failures of the other
    // settings are traced and the set-up goes on.
    HRESULT hr = m_pRadio->SetCallback(nullptr, nullptr, this, &RadioStation::Callback);
    if (FAILED(hr)) {
        TraceMessage(g_Trace, RADIO_TRACE, "SetCallback failed!!!\n");
        return hr;
    }
    if (m_pRadio->SetAllowedFormats(HTTPRADIO_FORMAT_MP3 | HTTPRADIO_FORMAT_OGG) != 0) {
        AfxMessageBox(IDS_RADIO_WRONG_FILTER, MB_ICONERROR);
        return E_FAIL;
    }
    hr = m_pRadio->SetUrl(m_strUrl);
    if (FAILED(hr))
        TraceMessage(g_Trace, RADIO_TRACE, "SetUrl failed!!!\n");

    LONG leadIn = radio::LeadInSeconds(m_nOffset, m_nOverlap);
    LONG runOn = radio::RunOnSeconds(m_nOffset, m_nOverlap);
    m_pRadio->SetPreceedingSucceedingTime(leadIn, runOn);
    TraceMessage(g_Trace, RADIO_TRACE, " PreceedingTime=[%ld], SucceedingTime=[%ld]\n", long(leadIn), long(runOn));

    // The form's folder and pattern replace the stored ones; without a form the stored ones go to
    // the graph.
    if (m_pForm != nullptr) {
        m_strSaveFolder = m_pForm->GetMusicFolder();
        m_strNamePattern = radio::ReplaceStationName(std::string((LPCSTR)m_pForm->GetSavingPattern()),
                                                     std::string((LPCSTR)GetStationFileName()))
                               .c_str();
    }
    TraceMessage(g_Trace, RADIO_TRACE, " SetPathForSaving('%s'/'%s')\n", (LPCSTR)m_strSaveFolder,
                 (LPCSTR)m_strNamePattern);
    if (FAILED(m_pRadio->SetPathForSaving(m_strSaveFolder, m_strNamePattern)))
        TraceMessage(g_Trace, RADIO_TRACE, "SetPathForSaving failed!!!\n");

    if (m_strTitleFormat.IsEmpty())
        m_strTitleFormat = "%1 - %2";
    TraceMessage(g_Trace, RADIO_TRACE, " SetStreamTitlePattern('%s')\n", (LPCSTR)m_strTitleFormat);
    if (FAILED(m_pRadio->SetStreamTitlePattern(m_strTitleFormat)))
        TraceMessage(g_Trace, RADIO_TRACE, "SetStreamTitlePattern failed!!!\n");

    CString defName = GetDefaultFileName();
    TraceMessage(g_Trace, RADIO_TRACE, " SetDefFileName('%s')\n", (LPCSTR)defName);
    if (FAILED(m_pRadio->SetDefFileName(defName)))
        TraceMessage(g_Trace, RADIO_TRACE, "SetDefFileName failed!!!\n");

    if (FAILED(m_pRadio->SetSaveTempCopies(FALSE)))
        TraceMessage(g_Trace, RADIO_TRACE, "SetSaveTempCopies failed!!!\n");

    TraceMessage(g_Trace, RADIO_TRACE, " Splitting('%d')\n", m_nSplitMode);
    // Title splitting passes 0 as the first argument, time splitting 1 and size splitting 2.
    // SPLIT_NONE also passes 2, with 2147483646 in place of m_nSplitSize. The ignore list goes
    // along only with title splitting.
    switch (m_nSplitMode) {
    case SPLIT_NONE:
        hr = m_pRadio->SetTrackSplitting(2, 0x7ffffffe);
        if (FAILED(hr)) {
            TraceMessage(g_Trace, RADIO_TRACE, "SetTrackSplitting failed!!!\n");
            return hr;
        }
        break;
    case SPLIT_TIME:
        hr = m_pRadio->SetTrackSplitting(1, m_nSplitSize);
        if (FAILED(hr)) {
            TraceMessage(g_Trace, RADIO_TRACE, "SetTrackSplitting(Time=%d) failed!!!\n", m_nSplitSize);
            return hr;
        }
        break;
    case SPLIT_SIZE:
        hr = m_pRadio->SetTrackSplitting(2, m_nSplitSize);
        if (FAILED(hr)) {
            TraceMessage(g_Trace, RADIO_TRACE, "SetTrackSplitting(Size=%d) failed!!!\n", m_nSplitSize);
            return hr;
        }
        break;
    case SPLIT_TITLE:
        hr = m_pRadio->SetTrackSplitting(0, 0);
        if (FAILED(hr)) {
            TraceMessage(g_Trace, RADIO_TRACE, "SetTrackSplitting failed!!!\n");
            return hr;
        }
        hr = m_pRadio->AddIgnoreListEntry(m_strBlackList, -1);
        if (FAILED(hr)) {
            TraceMessage(g_Trace, RADIO_TRACE, "AddIgnoreListEntry failed!!!\n");
            return hr;
        }
        break;
    default:
        break;
    }
    if (m_pForm != nullptr)
        m_pForm->PassFilterRules(m_pRadio);
    return S_OK;
}

HRESULT RadioStation::Play(IRadioStationOwner* form)
{
    RememberForm(form);
    if (form != nullptr) {
        // The form has one current station, so the previous one stops first. If that one is also
        // recording, StopPlaying ends only its playback.
        RadioStation* current = form->GetCurrentStation();
        if (current != nullptr && current != this) {
            TraceMessage(g_Trace, RADIO_TRACE, "Stop Playing '%s'\n", (LPCSTR)current->m_strTitle);
            current->StopPlaying();
        }
    }
    m_bPlaying = TRUE;
    // A graph may already exist, for example because the station is recording; playback is then
    // added to it.
    if (m_pRadio == nullptr) {
        HRESULT hr = StartPlaying(form);
        if (FAILED(hr)) {
            AfxMessageBox(IDS_RADIO_INIT_FAILED, MB_ICONERROR);
            m_bPlaying = FALSE;
            return hr;
        }
    }
    if (FAILED(m_pRadio->StartPlayback()))
        TraceMessage(g_Trace, RADIO_TRACE, "StartPlaying('%s'/'%s') failed!!!\n", (LPCSTR)m_strTitle,
                     (LPCSTR)m_strUrl);
    if (form != nullptr)
        form->SetCurrentStation(this);
    return S_OK;
}

HRESULT RadioStation::StopPlaying()
{
    if (m_pRadio == nullptr)
        return 1;
    m_bPlaying = FALSE;
    // The same graph writes the recording, so Stop would end that too.
    if (m_bRecording) {
        m_pRadio->StopPlayback();
        return S_OK;
    }
    return m_pRadio->Stop();
}

HRESULT RadioStation::Record(IRadioStationOwner* form, LPCSTR saveFolder, LPCSTR namePattern, int duration)
{
    if (m_bRecording)
        return 1;
    m_bRecording = TRUE;
    m_bPlanned = false;
    RememberForm(form);
    m_strSaveFolder = saveFolder != nullptr ? saveFolder : "";
    m_strNamePattern = namePattern != nullptr ? namePattern : "";
    // The duration is in seconds: 90 sets the end one and a half minutes from now. A value of 0 or
    // less means no end and clears the one left by an earlier recording.
    if (duration >= 1) {
        m_endTime = COleDateTime::GetCurrentTime() + COleDateTimeSpan(0, 0, 0, duration);
        m_bTimed = TRUE;
    } else {
        m_bTimed = FALSE;
        m_endTime.SetStatus(COleDateTime::null);
    }
    if (m_pRadio == nullptr) {
        HRESULT hr = StartPlaying(form);
        if (FAILED(hr)) {
            AfxMessageBox(IDS_RADIO_INIT_FAILED, MB_ICONERROR);
            m_bRecording = FALSE;
            return hr;
        }
    }
    // A reused graph still has the filter rules and default name it was given earlier, so both are
    // renewed before recording starts.
    if (m_pForm != nullptr)
        m_pForm->PassFilterRules(m_pRadio);
    HRESULT hr = m_pRadio->SetDefFileName(GetDefaultFileName());
    if (FAILED(hr))
        return RADIO_TRACEHR(hr);
    hr = m_pRadio->StartRecording(false);
    if (FAILED(hr))
        return RADIO_TRACEHR(hr);
    m_bRecording = TRUE;
    if (m_pForm != nullptr)
        m_pForm->AddRecordingStation(this);
    return S_OK;
}

HRESULT RadioStation::ResumeRecording()
{
    // Starts recording again for a station still marked as recording and leaves its end time
    // alone; 1 means there was nothing to resume.
    if (m_bRecording && m_pRadio != nullptr)
        return m_pRadio->StartRecording(false);
    return 1;
}

HRESULT RadioStation::StopRecording()
{
    // With the end set to now, GetRemainingSeconds gives 0 afterwards and not -1, even for a
    // recording that had no end.
    m_endTime = COleDateTime::GetCurrentTime();
    m_bRecording = FALSE;
    m_bPlanned = false;
    if (m_pRadio == nullptr)
        return 1;
    // A station that goes on playing keeps its status (it is still connected).
    if (!m_bPlaying) {
        CString stopped;
        stopped.LoadString(IDS_RADIO_STOPPED);
        SetStatusText(stopped);
    }
    m_pRadio->StopRecording();
    // A playing station needs its connection, so the graph runs on; otherwise it is stopped as a
    // whole.
    if (m_bPlaying) {
        HRESULT hr = m_pRadio->SetSaveTempCopies(FALSE);
        if (FAILED(hr))
            return RADIO_TRACEHR(hr);
    } else {
        m_pRadio->Stop();
    }
    return S_OK;
}

long RadioStation::GetRemainingSeconds() const
{
    // -1 means that no end is set; an end already passed gives 0.
    if (m_endTime.GetStatus() != COleDateTime::valid)
        return -1;
    double seconds = (m_endTime - COleDateTime::GetCurrentTime()).GetTotalSeconds();
    return seconds > 0 ? long(seconds) : 0;
}

HRESULT RadioStation::Rename(LPCSTR name)
{
    // A null or empty name keeps the title but still renews the path. The entry's own title is not
    // changed here.
    if (name != nullptr && *name != '\0')
        m_strTitle = name;
    if (m_pForm != nullptr)
        m_strNamePattern = radio::ReplaceStationName(std::string((LPCSTR)m_pForm->GetSavingPattern()),
                                                     std::string((LPCSTR)GetStationFileName()))
                               .c_str();
    if (m_pRadio == nullptr)
        return S_OK;
    HRESULT hr = m_pRadio->SetPathForSaving(m_strSaveFolder, m_strNamePattern);
    if (FAILED(hr))
        return RADIO_TRACEHR(hr);
    return S_OK;
}

// Exchanging 0 for 0 changes nothing, which makes this an atomic read.
LONG RadioStation::GetTotalBitrate() { return InterlockedCompareExchange(&s_totalBitrate, 0, 0); }
void RadioStation::SetBandwidthLimit(LONG kbps) { InterlockedExchange(&s_bandwidthLimit, kbps); }
LONG RadioStation::GetBandwidthLimit() { return InterlockedCompareExchange(&s_bandwidthLimit, 0, 0); }
void RadioStation::ResetTotalBitrate() { InterlockedExchange(&s_totalBitrate, 0); }

LONG STDMETHODCALLTYPE RadioStation::Callback(const HttpRadioStationInfo* info, void* userData)
{
    if (info == nullptr)
        return -1;
    auto* self = static_cast<RadioStation*>(userData);
    // The form handles the message after this call has returned, so it needs its own copy. When
    // memory runs out, the counting and the answer still work and only the message is lost.
    BYTE* block = new (std::nothrow) BYTE[sizeof(HttpRadioStationInfo)];
    auto* copy = reinterpret_cast<HttpRadioStationInfo*>(block);
    if (copy != nullptr)
        memcpy(copy, info, sizeof(HttpRadioStationInfo));
    LONG result = 1;
    // Several stations report from their own reader threads: the total changes atomically.
    if (info->nNotifyCode == HTTPRADIO_STOPPED) {
        InterlockedExchangeAdd(&s_totalBitrate, -info->nBitrate);
    } else if (info->nNotifyCode == HTTPRADIO_STARTED) {
        // InterlockedExchangeAdd returns the old value, hence the second addition. With a limit of
        // 1000 and 900 in use, a stream of 128 makes 1028 and is refused; with 872 in use it makes
        // exactly 1000 and is accepted.
        LONG total = InterlockedExchangeAdd(&s_totalBitrate, info->nBitrate) + info->nBitrate;
        if (GetBandwidthLimit() < total) {
            // Refused: the stream never counts as started (no HTTPRADIO_STOPPED follows), so its
            // bitrate leaves the total again.
            InterlockedExchangeAdd(&s_totalBitrate, -info->nBitrate);
            if (copy != nullptr)
                copy->nNotifyCode = WM_DSLIB_ERROR_SIZE_LIMIT;
            result = -1;
        }
    }
    if (copy != nullptr) {
        // A successful post hands the block to the window, which must free it as a BYTE array;
        // otherwise it is freed here. A null self gives a null wnd, so self->m_nId is then not
        // evaluated.
        HWND wnd = self != nullptr ? self->m_hFormWnd : nullptr;
        if (wnd == nullptr || !::PostMessageA(wnd, WM_RADIO_EVENT, WPARAM(copy), LPARAM(self->m_nId)))
            delete[] block;
    }
    return result;
}
