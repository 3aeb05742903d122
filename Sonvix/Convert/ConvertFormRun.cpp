// The conversion run of the page (see ConvertForm.h): configuring the output format object,
// the files one after another with unique target names, the blocks of one file with the
// progress and the stop button, and what happens to each file afterwards.
#include "ConvertForm.h"

#include <comdef.h>
#include <shlwapi.h>

#include <algorithm>

#include "ConvertRates.h"
#include "ConvertResource.h"
#include "DSLibAudioEncoder.h"
#include "KWFAppUtil.h"
#include "KWFFileTool.h"
#include "KWFResource.h"
#include "KWFRegistry.h"
#include "KWFTrace.h"
#include "SonvixApp.h"
#include "SonvixGlobals.h"
#include "SonvixResource.h"
#include "VAVHelper.h"

namespace {

const char* const kExtensions[] = {".mp2", ".mp3", ".ogg", ".wav", ".wma"};

using Block = VAVSamples;
using Bstr = VAVBstr;

// During a file the page is brought up to date (progress, waiting messages) at most this
// often, and at once when input waits (a click on the stop button): repainting after every
// block would cost more than converting a short one.
constexpr ULONGLONG kRefreshMs = 100;

// Closes a format object; its own failure does not count here.
void CloseQuietly(IUnknown* object)
{
    try {
        VAVHelper::Call(object, VAV_FMT_CLOSE);
    } catch (const _com_error&) {
    }
}

long StateOf(IUnknown* object)
{
    try {
        return VAVHelper::Get(object, VAV_FMT_STATE);
    } catch (const _com_error&) {
        return VAV_FMT_FAILED;
    }
}

CString NameOf(IUnknown* object)
{
    BSTR name = nullptr;
    try {
        VAVHelper::Call(object, VAV_FMT_NAME, &name);
    } catch (const _com_error&) {
    }
    CString text(name);
    ::SysFreeString(name);
    return text;
}

// Why a file failed, for its row: the format object's result of reading the source or
// writing the target.
CString ReasonText(HRESULT hr, bool target)
{
    UINT id = 0;
    switch (hr) {
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
        id = target ? IDS_CONV_WHY_FOLDER : IDS_CONV_WHY_NOT_FOUND;
        break;
    case E_ACCESSDENIED:
    case HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT):
    case HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION):
    case HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION):
        id = target ? IDS_CONV_WHY_TARGET_ACCESS : IDS_CONV_WHY_SOURCE_ACCESS;
        break;
    case HRESULT_FROM_WIN32(ERROR_DISK_FULL):
    case HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL):
    case STG_E_MEDIUMFULL:
        id = IDS_CONV_WHY_DISK_FULL;
        break;
    case VAV_E_NOT_AUDIO:
        id = IDS_CONV_WHY_NOT_AUDIO;
        break;
    case VAV_E_NO_SOUND:
        id = IDS_CONV_WHY_NO_SOUND;
        break;
    case VAV_E_NO_DECODER:
        id = IDS_CONV_WHY_NO_DECODER;
        break;
    case VAV_E_NO_ENCODER:
        id = IDS_CONV_WHY_NO_ENCODER;
        break;
    default:
        break;
    }
    CString text;
    if (id) {
        text.LoadString(id);
    } else {
        CString format;
        format.LoadString(target ? IDS_CONV_WHY_WRITE : IDS_CONV_WHY_READ);
        text.Format(format, unsigned(hr));
    }
    return text;
}

// A folder path that can name a folder on this system: a drive or a share, then names
// without the characters no file name may hold ("C:\Musik\Z:\x" is none: it would make
// a folder named "Z:").
bool IsWellFormedFolder(const CString& folder)
{
    const int n = folder.GetLength();
    if (n < 3 || n >= MAX_PATH - 16)
        return false;
    int at = 0;
    if (isalpha(BYTE(folder[0])) && folder[1] == ':' && folder[2] == '\\')
        at = 3;
    else if (folder[0] == '\\' && folder[1] == '\\')
        at = 2;
    else
        return false;
    for (int i = at; i < n; ++i) {
        const BYTE c = BYTE(folder[i]);
        if (c < 32 || strchr("<>:\"/|?*", c))
            return false;
    }
    return true;
}

} // namespace

void CConvertForm::SetProgress(int percent)
{
    if (!m_progress.m_hWnd)
        return;
    CString text;
    text.Format("%d %%", percent);
    // The text first: the new position then paints both at once.
    m_progress.SetWindowText(text);
    m_progress.SetPos(percent);
}

void CConvertForm::SetRowImage(uint64_t id, int image)
{
    // Rows the user removed during the run are not there any more.
    const int row = RowOfItem(id);
    if (row >= 0 && m_list.m_hWnd)
        m_list.SetItemImage(0, row, image);
}

void CConvertForm::ApplyOutputConfiguration(const OutputConfig& c)
{
    switch (c.format) {
    case FORMAT_MP2:
        VAVHelper::Call(m_output, VAV_FMT_TARGET_MP2, long(c.rate), long(c.bitrate), long(c.channels));
        break;
    case FORMAT_MP3:
        VAVHelper::Call(m_output, VAV_FMT_TARGET_MP3, long(c.rate), long(std::min(c.bitrate, 320)), long(c.channels));
        break;
    case FORMAT_OGG:
        VAVHelper::Call(m_output, VAV_FMT_TARGET_OGG, long(c.rate), long(c.channels), long(c.bitrate), long(c.minimum),
                        long(c.maximum), -1L);
        break;
    case FORMAT_WAV:
        VAVHelper::Call(m_output, VAV_FMT_TARGET_PCM, long(c.rate), long(c.channels), 16L);
        break;
    default:
        VAVHelper::Put(m_output, VAV_FMT_OPTION, -1);
        VAVHelper::Call(m_output, VAV_FMT_WMA_PROFILE, long(c.channels));
        break;
    }
}

bool CConvertForm::ConfigureOutput()
{
    if (!m_output || !m_input) {
        AfxMessageBox(IDS_MSG_CODEC_REFUSES, MB_ICONERROR);
        return false;
    }
    OutputConfig c;
    c.format = m_format;
    c.channels = m_channelsCombo.GetCurSel() + 1;
    c.rate = convertrates::ReadSampleRate(m_rateCombo, false);
    c.bitrate = convertrates::ReadBitrate(m_bitrateCombo);
    c.minimum = convertrates::ReadBitrate(m_minCombo);
    c.maximum = convertrates::ReadBitrate(m_maxCombo);
    try {
        if (c.format == FORMAT_MP3) {
            const CSonvixApp* app = GetSonvixApp();
            if (app && app->m_codecProbe.l3CodecpInstalled) {
                VAVHelper::Put(m_output, VAV_FMT_ENCODER_CHOICE, 1);
                VAVHelper::Get(m_output, VAV_FMT_ENCODER_CHOICE - 1);
                VARIANT_BOOL ok = VARIANT_FALSE;
                VAVHelper::Call(m_output, VAV_FMT_CHECK_MP3, long(c.rate), long(c.bitrate), long(c.channels), &ok);
                if (!ok) {
                    AfxMessageBox(IDS_MSG_CODEC_REFUSES, MB_ICONERROR);
                    return false;
                }
            } else if (!app || !app->m_codecProbe.lameFound) {
                AfxMessageBox(IDS_MSG_NO_CODEC, MB_ICONERROR);
                return false;
            }
        } else if (c.format == FORMAT_OGG) {
            VARIANT_BOOL ok = VARIANT_FALSE;
            VAVHelper::Call(m_output, VAV_FMT_CHECK_OGG, long(c.rate), long(c.channels), long(c.bitrate),
                            long(c.minimum), long(c.maximum), &ok);
            if (!ok) {
                AfxMessageBox(IDS_MSG_CODEC_REFUSES, MB_ICONERROR);
                return false;
            }
        }
        ApplyOutputConfiguration(c);
    } catch (const _com_error&) {
        // A configuration the object refuses: the run does not begin.
        AfxMessageBox(StateOf(m_output) == VAV_FMT_NO_CODEC ? IDS_MSG_NO_CODEC : IDS_MSG_CODEC_REFUSES, MB_ICONERROR);
        return false;
    }
    m_runConfig = c;
    return true;
}

void CConvertForm::RestoreRunConfiguration()
{
    // Listing the profiles reconfigures the output object; a run goes on with its own target.
    if (!g_bConversionRunning || !m_output)
        return;
    try {
        ApplyOutputConfiguration(m_runConfig);
    } catch (const _com_error&) {
    }
}

void CConvertForm::OnStartStop()
{
    if (g_bConversionRunning) {
        m_cancel = true;
        return;
    }
    // A missing folder is reported here, then made below.
    const BOOL exchanged = UpdateData(TRUE);
    m_list.SetFocus();
    // A path that cannot name a folder is refused at every start, and nothing is made of it
    // (the exchange has said so, unless such a folder was made once before).
    if (!m_sameFolder && !IsWellFormedFolder(m_folder)) {
        if (exchanged)
            AfxMessageBox(LoadText(IDS_KWF_INVALID_FOLDER), MB_OK);
        return;
    }
    if (!ConfigureOutput())
        return;
    for (ConvertItem& item : m_items)
        item.status.Empty();
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        m_list.SetItemImage(0, row, IMAGE_WAITING);
        m_list.SetItemText(0, row, "");
    }
    FitStatusColumn();
    m_cancel = false;
    g_bConversionRunning = true;
    CString text;
    text.LoadString(IDS_STOP);
    m_start.SetWindowText(text);
    delete m_infoEncoder;
    m_infoEncoder = nullptr;

    // The run works on what the list and the settings hold now; both stay usable meanwhile.
    m_run.items = m_items;
    m_run.deleteSources = m_deleteSources != 0;
    m_run.sameFolder = m_sameFolder != 0;
    m_run.folder = m_folder;
    for (const ConvertItem& item : m_run.items) {
        if (m_cancel)
            break;
        ConvertItemOf(item);
    }
    m_run.items.clear();

    text.LoadString(IDS_START);
    m_start.SetWindowText(text);
    g_bConversionRunning = false;
    m_cancel = false;
}

void CConvertForm::SetTargetTags(const ConvertItem& item)
{
    // The tags the row shows go into an Ogg Vorbis target's comments, and into an MP3 target
    // unless the source's own ID3 version 1 record is appended to it below.
    const VAVBstr none{CString()};
    VavCallSlot(m_output, VAV_FMT_TAG, none.text, none.text);
    const bool tailTag = item.hasTail && memcmp(item.tail, "TAG", 3) == 0;
    if (!(m_runConfig.format == FORMAT_OGG || (m_runConfig.format == FORMAT_MP3 && !tailTag)))
        return;
    const std::pair<const char*, const CString*> tags[] = {
        {"title", &item.title}, {"artist", &item.author}, {"album", &item.album}};
    for (const auto& [key, value] : tags) {
        if (value->IsEmpty())
            continue;
        const VAVBstr k{CString(key)}, v{*value};
        VavCallSlot(m_output, VAV_FMT_TAG, k.text, v.text);
    }
}

void CConvertForm::ConvertItemOf(const ConvertItem& item)
{
    CString target = item.path;
    CString reason;
    HRESULT hr = S_OK;
    if (!m_run.sameFolder) {
        CString folder = m_run.folder;
        if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\')
            folder += '\\';
        target = folder + ::PathFindFileNameA(item.path);
        if (!CKWFFileTool::CreateDirectoryPath(m_run.folder)) {
            hr = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
            reason = LoadText(IDS_CONV_WHY_FOLDER);
        }
    }
    char renamed[MAX_PATH * 2] = {};
    lstrcpynA(renamed, target, sizeof renamed - 8);
    ::PathRenameExtensionA(renamed, kExtensions[m_runConfig.format]);
    target = renamed;
    if (SUCCEEDED(hr)) {
        hr = CKWFFileTool::MakeUniqueFileName(target, 1000, "(%d)");
        if (FAILED(hr))
            reason = LoadText(IDS_CONV_WHY_NO_NAME);
    }
    const int row = RowOfItem(item.id);
    if (row >= 0)
        m_list.EnsureVisible(row, FALSE);
    // Every numbered name is taken: nothing is opened, so no file a user has is overwritten.
    if (SUCCEEDED(hr)) {
        SetTargetTags(item);
        hr = ConvertFile(item.path, target, &reason);
    }
    if (m_cancel) {
        SetRowImage(item.id, IMAGE_FAILED);
        SetRowStatus(item.id, LoadText(IDS_CONV_WHY_CANCELLED));
        TraceMessage(g_Trace, KWF_TRACE_ERRORS, "Canceled conversion of '%s'\n", LPCSTR(item.path));
        if (SUCCEEDED(hr) && AfxMessageBox(IDS_CONV_ASK_DELETE_PARTIAL, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            TraceMessage(g_Trace, KWF_TRACE_ERRORS, "Removing partially converted destination file '%s'\n",
                         LPCSTR(target));
            ::DeleteFileA(target);
        }
        return;
    }
    if (FAILED(hr)) {
        SetRowImage(item.id, IMAGE_FAILED);
        SetRowStatus(item.id, reason);
        TraceMessage(g_Trace, KWF_TRACE_ERRORS, "Failed to convert '%s'\n", LPCSTR(item.path));
        return;
    }
    SetRowImage(item.id, IMAGE_CONVERTED);
    if (m_run.deleteSources)
        ::DeleteFileA(item.path);
    if (m_runConfig.format == FORMAT_MP3 && item.hasTail && memcmp(item.tail, "TAG", 3) == 0) {
        HANDLE file = ::CreateFileA(target, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER zero = {};
            DWORD written = 0;
            if (::SetFilePointerEx(file, zero, nullptr, FILE_END))
                ::WriteFile(file, item.tail, sizeof item.tail, &written, nullptr);
            ::CloseHandle(file);
        }
    }
}

HRESULT CConvertForm::ConvertFile(const CString& source, const CString& target, CString* reason)
{
    m_cancel = false;
    SetProgress(0);
    const Bstr sourcePath(source), targetPath(target);
    HRESULT opened = S_OK;
    try {
        VAVHelper::Call(m_input, VAV_FMT_OPEN_SOURCE, sourcePath.text, 0L, 1L);
    } catch (const _com_error& e) {
        opened = e.Error();   // the state below decides; the code tells the row why
    }
    const long inputState = StateOf(m_input);
    if (inputState != VAV_FMT_READY) {
        CloseQuietly(m_input);
        *reason = ReasonText(FAILED(opened) ? opened : inputState == VAV_FMT_NO_CODEC ? VAV_E_NO_DECODER : E_FAIL,
                             false);
        return E_FAIL;
    }
    opened = S_OK;
    try {
        VAVHelper::Call(m_output, VAV_FMT_OPEN_TARGET, targetPath.text, 0L);
    } catch (const _com_error& e) {
        opened = e.Error();
        if (StateOf(m_output) == VAV_FMT_NO_CODEC)
            AfxMessageBox(IDS_MSG_NO_CODEC, MB_ICONERROR);
    }
    const long state = StateOf(m_output);
    if (state != VAV_FMT_READY) {
        CloseQuietly(m_input);
        if (state == VAV_FMT_NO_CODEC) {
            AfxMessageBox(IDS_MSG_NO_CODEC, MB_ICONWARNING);
            TraceMessage(g_Trace, KWF_TRACE_ERRORS, "Error: ACMDRIVER wrong format '%s' \n", LPCSTR(NameOf(m_input)));
        }
        *reason = ReasonText(state == VAV_FMT_NO_CODEC ? VAV_E_NO_ENCODER : FAILED(opened) ? opened : E_FAIL, true);
        return E_FAIL;
    }
    bool writing = false;   // which side a raised error comes from
    try {
        const long rate = VAVHelper::Get(m_input, VAV_FMT_RATE);
        const long channels = VAVHelper::Get(m_input, VAV_FMT_CHANNELS);
        VAVHelper::Call(m_input, VAV_FMT_SET_LAYOUT, rate, channels);
        VAVHelper::Call(m_output, VAV_FMT_SET_LAYOUT, rate, channels);
        const long blockSize = VAVHelper::Get(m_input, VAV_FMT_BLOCK_SAMPLES);
        const long total = VAVHelper::Get(m_input, VAV_FMT_LENGTH);
        if (blockSize <= 0) {
            CloseQuietly(m_output);
            CloseQuietly(m_input);
            *reason = ReasonText(VAV_E_NO_SOUND, false);
            return E_FAIL;
        }
        long position = 0;
        int shown = 0;
        ULONGLONG refreshed = 0;
        for (;;) {
            Block block;
            writing = false;
            VAVHelper::Call(m_input, VAV_FMT_READ, rate * channels, &block.psa);
            const long count = block.Count();
            if (count <= 0)
                break;
            writing = true;
            VAVHelper::Call(m_output, VAV_FMT_WRITE, block.psa);
            position = std::min(position + count / blockSize, total);
            // A length the input cannot tell shows 0 % until the file ends.
            const int percent = total > 0 ? int(std::clamp<LONGLONG>(LONGLONG(position) * 100 / total, 0, 100)) : 0;
            const ULONGLONG now = ::GetTickCount64();
            if (now - refreshed < kRefreshMs && !(::GetQueueStatus(QS_INPUT) & QS_INPUT))
                continue;
            refreshed = now;
            if (percent != shown)
                SetProgress(shown = percent);
            PumpWaitingMessages(nullptr, DWORD(-1));
            if (m_cancel)
                break;
        }
    } catch (const _com_error& e) {
        CloseQuietly(m_output);
        CloseQuietly(m_input);
        // The file is not kept: what it holds is not the source (a source that gave no sound
        // would leave a target without samples).
        ::DeleteFileA(target);
        *reason = ReasonText(e.Error(), writing);
        return e.Error();
    }
    // A stopped file keeps the share it reached.
    if (!m_cancel)
        SetProgress(100);
    // Closing the output ends the file; when that fails (a full disk) the file has failed.
    HRESULT hr = S_OK;
    try {
        VAVHelper::Call(m_output, VAV_FMT_CLOSE);
    } catch (const _com_error& e) {
        hr = e.Error();
        *reason = ReasonText(hr, true);
    }
    CloseQuietly(m_input);
    return hr;
}
