// The "Audiodateien bearbeiten" task page (see EditForm.h): new, open and save, the ID3v1
// tag of an opened file, and the question to save changes.
#include "EditForm.h"

#include <afxdlgs.h>
#include <comdef.h>
#include <shlwapi.h>

#include "EditorResource.h"
#include "GeneralSettingsForm.h"
#include "KWFApp.h"
#include "KWFTrace.h"
#include "SonvixApp.h"
#include "SonvixResource.h"
#include "VAVHelper.h"

namespace {

struct FilterEntry {
    UINT text;
    const char* extension;  // the default extension when saving
    const char* pattern;
};

constexpr FilterEntry kOpenFilter[] = {
    {IDS_EDITOR_FILTER_ALL, nullptr,
     "*.mp3;*.mp2;*.mpeg;*.ogg;*.avi;*.wma;*.cda;*.wav;*.g721;*.g723;*.g726;*.vox;*.raw;*.pcm"},
    {IDS_EDITOR_FILTER_MPEG, nullptr, "*.mp3;*.mp2;*.mpeg"},
    {IDS_EDITOR_FILTER_OGG, nullptr, "*.ogg"},
    {IDS_EDITOR_FILTER_AVI, nullptr, "*.avi"},
    {IDS_EDITOR_FILTER_WMA, nullptr, "*.wma"},
    {IDS_EDITOR_FILTER_CDA, nullptr, "*.cda"},
    {IDS_EDITOR_FILTER_WAV, nullptr, "*.wav"},
    {IDS_EDITOR_FILTER_G72X, nullptr, "*.g721;*.g723;*.g726"},
    {IDS_EDITOR_FILTER_VOX, nullptr, "*.vox"},
    {IDS_EDITOR_FILTER_RAW, nullptr, "*.raw;*.pcm"},
};

constexpr FilterEntry kSaveFilter[] = {
    {IDS_EDITOR_FILTER_MPEG, ".mp3", "*.mp3;*.mp2;*.mpeg"},
    {IDS_EDITOR_FILTER_OGG, ".ogg", "*.ogg"},
    {IDS_EDITOR_FILTER_WMA, ".wma", "*.wma"},
    {IDS_EDITOR_FILTER_WAV, ".wav", "*.wav"},
    {IDS_EDITOR_FILTER_G72X, ".g721", "*.g721;*.g723;*.g726"},
    {IDS_EDITOR_FILTER_VOX, ".vox", "*.vox"},
    {IDS_EDITOR_FILTER_RAW, ".raw", "*.raw;*.pcm"},
};

// "text (pattern)|pattern|" per entry, then one more "|".
template <size_t N>
CString BuildFilter(const FilterEntry (&entries)[N])
{
    CString filter;
    for (const FilterEntry& e : entries) {
        CString text;
        text.LoadString(e.text);
        filter += text + " (" + e.pattern + ")|" + e.pattern + "|";
    }
    return filter + "|";
}

// Hands the waiting messages on for up to `ms` (the window under a closed dialog repaints).
void DispatchWaiting(DWORD ms)
{
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (::GetTickCount() - start < ms && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(int(msg.wParam));
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

bool EndsWithNoCase(const CString& text, const char* tail)
{
    const int n = int(strlen(tail));
    return text.GetLength() >= n && text.Right(n).CompareNoCase(tail) == 0;
}

// Why the editor's last open or save failed; 0 when it cannot say.
long LastEditorError(IUnknown* editor)
{
    try {
        return VAVHelper::Get(editor, VAV_ED_LAST_ERROR);
    } catch (const _com_error&) {
        return 0;
    }
}

}  // namespace

CString CEditForm::MusicFolder() { return CGeneralSettingsForm::MusicFolder(); }

bool CEditForm::AskToSave(bool destroying)
{
    if (!m_bHasDocument || !m_bModified)
        return true;
    CString question;
    question.LoadString(IDS_EDITOR_SAVE_CHANGES);
    if (destroying) {
        // The page goes with the main window: a plain box of the system, owned by no window.
        const CString title = KwfGetAppTitle();
        if (::MessageBoxA(nullptr, question, title, MB_YESNO | MB_ICONINFORMATION | MB_SETFOREGROUND) == IDYES) {
            m_bClosing = true;
            SaveDocument();
        }
        return true;
    }
    switch (AfxMessageBox(IDS_EDITOR_SAVE_CHANGES, MB_YESNOCANCEL | MB_ICONINFORMATION)) {
    case IDCANCEL: return false;
    case IDYES:
        // A save that did not happen keeps the changes: the command is abandoned.
        SaveDocument();
        return !m_bModified;
    default: return true;
    }
}

void CEditForm::NewDocument()
{
    if (!m_pEditor)
        return;
    try {
        VAVHelper::Call(m_pEditor, VAV_ED_NEW, 44100L, 2L);
    } catch (const _com_error&) {
        return;
    }
    m_strPath.Empty();
    // A new document has no tag: a later save as MP3 must not get that of an earlier file.
    m_bHasTag = false;
    memset(m_tag, 0, sizeof m_tag);
    m_bHasDocument = true;
    m_bPaused = false;
    UpdateInformation();
    m_bModified = false;
}

void CEditForm::OnNew()
{
    if (!m_pEditor || !AskToSave(false))
        return;
    NewDocument();
}

void CEditForm::OnOpen()
{
    if (!m_pEditor || !AskToSave(false))
        return;
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_OVERWRITEPROMPT,
                    BuildFilter(kOpenFilter), this);
    const CString folder = MusicFolder();
    dlg.m_ofn.lpstrInitialDir = folder;
    if (dlg.DoModal() != IDOK)
        return;
    DispatchWaiting(200);
    const CString path = dlg.GetPathName();

    // The file's last 128 bytes (its ID3v1 tag, when it has one), kept once the editor took it.
    unsigned char tag[TAG_SIZE] = {};
    bool hasTag = false;
    HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        AfxMessageBox(IDS_MSG_NO_ACCESS, MB_ICONERROR);
        return;
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file, &size) && size.QuadPart >= TAG_SIZE) {
        LARGE_INTEGER at{};
        at.QuadPart = size.QuadPart - TAG_SIZE;
        DWORD read = 0;
        hasTag = ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::ReadFile(file, tag, TAG_SIZE, &read, nullptr) &&
                 read == TAG_SIZE;
    }
    ::CloseHandle(file);

    try {
        VAVBstr name(path);
        VAVHelper::Call(m_pEditor, VAV_ED_OPEN, name.text, 0L);
    } catch (const _com_error&) {
        // The editor names why: a file of no kind it reads, a damaged one, or one it could
        // not read at all.
        const long error = LastEditorError(m_pEditor);
        if (error == VAV_ED_ERR_NO_CODEC)
            AfxMessageBox(IDS_MSG_NO_CODEC, MB_ICONERROR);
        else if (error == VAV_ED_ERR_DAMAGED)
            AfxMessageBox(IDS_EDITOR_DAMAGED, MB_ICONERROR);
        else
            AfxMessageBox(IDS_MSG_NO_ACCESS, MB_ICONERROR);
        return;
    }
    m_strPath = path;
    memcpy(m_tag, tag, sizeof m_tag);
    m_bHasTag = hasTag;
    m_bHasDocument = true;
    m_bPaused = false;
    UpdateInformation();
    m_bModified = false;
}

void CEditForm::OnSave()
{
    if (m_pEditor && m_bHasDocument)
        SaveDocument();
}

void CEditForm::SaveDocument()
{
    // While the page goes with the main window the dialog has no owner.
    CFileDialog dlg(FALSE, nullptr, nullptr, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, BuildFilter(kSaveFilter),
                    m_bClosing ? nullptr : this);
    const CString folder = MusicFolder();
    dlg.m_ofn.lpstrInitialDir = folder;
    if (dlg.DoModal() != IDOK)
        return;
    CString path = dlg.GetPathName();
    const DWORD index = dlg.m_ofn.nFilterIndex;
    if (*::PathFindExtensionA(path) == '\0' && index >= 1 && index <= std::size(kSaveFilter)) {
        path += kSaveFilter[index - 1].extension;
        // The dialog asked about the name as typed; the name with its extension may be a file
        // the user has.
        if (::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES &&
            AfxMessageBox(IDS_EDITOR_FILE_EXISTS, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }

    try {
        if (EndsWithNoCase(path, ".wma") || EndsWithNoCase(path, ".wav")) {
            IDispatch* output = nullptr;
            VAVHelper::Call(m_pEditor, VAV_ED_OUTPUT, &output);
            if (output) {
                try {
                    if (EndsWithNoCase(path, ".wma"))
                        VAVHelper::Put(output, VAV_EDO_BITRATE, 48);
                    else
                        VAVHelper::Call(output, VAV_EDO_PCM, 44100L, 2L, 16L);
                } catch (const _com_error&) {
                    output->Release();
                    throw;
                }
                output->Release();
            }
        }
    } catch (const _com_error&) {
        AfxMessageBox(IDS_MSG_NO_ACCESS, MB_ICONERROR);
        return;
    }
    if (EndsWithNoCase(path, ".mp3")) {
        const CSonvixApp* app = GetSonvixApp();
        if (app && !app->m_codecProbe.l3CodecpInstalled && !app->m_codecProbe.lameFound)
            AfxMessageBox(IDS_MSG_NO_CODEC, MB_ICONWARNING);
    }

    DispatchWaiting(200);
    m_bSaveRequested = true;
    m_strSavedPath = path;
    m_bSaving = true;
    m_bFinishedWhileSaving = false;
    try {
        VAVBstr name(path);
        VAVHelper::Call(m_pEditor, VAV_ED_SAVE, name.text, VARIANT_BOOL(VARIANT_FALSE), 0L);
    } catch (const _com_error&) {
        // A failed save writes no tag: the next finished event is another operation's.
        m_bSaving = false;
        m_bSaveRequested = false;
        const long error = LastEditorError(m_pEditor);
        if (error == VAV_ED_ERR_NO_CODEC)
            AfxMessageBox(IDS_MSG_NO_CODEC, MB_ICONERROR);
        else if (error == VAV_ED_ERR_FORMAT)
            AfxMessageBox(IDS_MSG_CODEC_REFUSES, MB_ICONWARNING);
        else
            AfxMessageBox(IDS_MSG_NO_ACCESS, MB_ICONERROR);
        return;
    }
    m_bSaving = false;
    if (m_bFinishedWhileSaving) {
        AppendTag();
        m_bSaveRequested = false;
    }
    m_bModified = false;
}

void CEditForm::AppendTag()
{
    if (!m_bHasTag || memcmp(m_tag, "TAG", 3) != 0 || !EndsWithNoCase(m_strSavedPath, ".mp3"))
        return;
    // Others may read the file meanwhile (a viewer, a scanner): they do not keep the tag out.
    HANDLE file = ::CreateFileA(m_strSavedPath, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, ".\\EditForm", __LINE__, HRESULT_FROM_WIN32(::GetLastError()));
        return;
    }
    DWORD written = 0;
    if (!::WriteFile(file, m_tag, TAG_SIZE, &written, nullptr) || written != TAG_SIZE)
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, ".\\EditForm", __LINE__, HRESULT_FROM_WIN32(::GetLastError()));
    ::CloseHandle(file);
}
