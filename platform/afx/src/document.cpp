// CDocument: new, open, save and close, the modified flag with its save prompt, views.
#include "afxwin.h"

#include <algorithm>

// Carries a document through its life: strings and prompts, its list of views, loading, saving,
// and finally closing and freeing itself. Save commands run through DoFileSave and DoSave to
// OnSaveDocument, and closing by command first passes SaveModified, which may start that same
// save. Loading and saving both hand a CArchive over an open file to Serialize and turn exceptions
// into a message plus a FALSE result. The view list also governs lifetime: with m_bAutoDelete set,
// removing the last view closes and deletes the document, so callers must not touch it afterwards.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

// ---- standard strings -------------------------------------------------------------------------
CString AFXAPI AfxLoadStandardString(UINT nID)
{
    CString s;
    // A string resource in the module wins; the built-in text below is only the fallback, and an
    // ID known to neither gives an empty string.
    if (s.LoadString(nID))
        return s;
    switch (nID) {
    case AFX_IDS_UNTITLED: return "Unbenannt";
    case AFX_IDS_ALLFILTER: return "Alle Dateien (*.*)";
    case AFX_IDS_OPENFILE: return "Öffnen";
    case AFX_IDS_SAVEFILE: return "Speichern unter";
    // Two formats parted by a newline: the first takes one page number, the second a range.
    case AFX_IDS_PREVIEWPAGEDESC: return "Seite %u\nSeiten %u-%u\n";
    case AFX_IDS_PREVIEW_PRINT: return "&Drucken...";
    case AFX_IDS_PREVIEW_NEXT: return "&Nächste Seite";
    case AFX_IDS_PREVIEW_PREV: return "&Vorherige Seite";
    case AFX_IDS_PREVIEW_ZOOM: return "&Zoom";
    case AFX_IDS_PREVIEW_CLOSE: return "&Schließen";
    case AFX_IDP_INVALID_FILENAME: return "Ungültiger Dateiname.";
    case AFX_IDP_FAILED_TO_OPEN_DOC: return "Das Dokument konnte nicht geöffnet werden.";
    case AFX_IDP_FAILED_TO_SAVE_DOC: return "Das Dokument konnte nicht gespeichert werden.";
    case AFX_IDP_ASK_TO_SAVE: return "Änderungen an %1 speichern?";
    case AFX_IDP_FAILED_TO_CREATE_DOC: return "Das leere Dokument konnte nicht erstellt werden.";
    case AFX_IDP_FAILED_TO_START_PRINT: return "Der Druckauftrag konnte nicht gestartet werden.";
    case AFX_IDP_FAILED_INVALID_FORMAT: return "Unerwartetes Dateiformat.";
    case AFX_IDP_FAILED_INVALID_PATH: return "%1\nDie Datei wurde nicht gefunden.\nBitte prüfen Sie Pfad und Dateinamen.";
    case AFX_IDP_FAILED_DISK_FULL: return "Der Datenträger ist voll.";
    case AFX_IDP_FAILED_ACCESS_READ: return "%1 kann nicht gelesen werden: sie ist von jemand anderem geöffnet.";
    case AFX_IDP_FAILED_ACCESS_WRITE: return "%1 kann nicht gespeichert werden: sie ist schreibgeschützt oder von jemand anderem geöffnet.";
    case AFX_IDP_FAILED_IO_ERROR_READ: return "Beim Lesen von %1 ist ein unerwarteter Fehler aufgetreten.";
    case AFX_IDP_FAILED_IO_ERROR_WRITE: return "Beim Schreiben von %1 ist ein unerwarteter Fehler aufgetreten.";
    default: return CString();
    }
}

static int PromptWithArg(UINT nIDPrompt, LPCSTR lpszArg, UINT nType)
{
    CString text;
    // A null argument becomes an empty string, so the %1 in the prompt is replaced by nothing.
    LPCSTR args[1] = {lpszArg ? lpszArg : ""};
    AfxFormatStrings(text, AfxLoadStandardString(nIDPrompt), args, 1);
    // The prompt's ID is passed on as the help ID as well, and the return value is the button
    // pressed.
    return AfxMessageBox(text, nType, nIDPrompt);
}

// ---- CDocument ----------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument()
    : m_pDocTemplate(nullptr), m_bModified(FALSE), m_bAutoDelete(TRUE), m_bEmbedded(FALSE)
{
}

CDocument::~CDocument()
{
    // Views still attached lose their document.
    for (CView* pView : m_viewList)
        pView->SetDocument(nullptr);
    // The list is cleared directly instead of through RemoveView, because OnChangedViewList would
    // see it empty and could start OnCloseDocument on an object already being destroyed.
    m_viewList.clear();
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    // The frames of the views show it.
    for (CView* pView : m_viewList)
        if (CFrameWnd* pFrame = pView->GetParentFrame())
            pFrame->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU)
{
    char full[MAX_PATH * 2];
    DWORD n = ::GetFullPathNameA(lpszPathName, sizeof full, full, nullptr);
    // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small. In
    // both cases the buffer can't be used, so the path is kept as it was given.
    m_strPathName = (n > 0 && n < sizeof full) ? CString(full) : CString(lpszPathName);
    // The title is the file's name with its extension.
    CString title = m_strPathName;
    // The later of the two separators counts. With neither present both searches give -1, and
    // Mid(0) then takes the whole name.
    int slash = std::max(title.ReverseFind('\\'), title.ReverseFind('/'));
    SetTitle(title.Mid(slash + 1));
    if (bAddToMRU)
        if (CWinApp* pApp = AfxGetApp())
            pApp->AddToRecentFileList(m_strPathName);
}

POSITION CDocument::GetFirstViewPosition() const
{
    // A POSITION here is no pointer but the view's index plus one, so that index 0 stays distinct
    // from nullptr, which means the end.
    return m_viewList.empty() ? nullptr : reinterpret_cast<POSITION>(uintptr_t(1));
}

CView* CDocument::GetNextView(POSITION& rPosition) const
{
    // With two views, position 1 gives index 0 and moves on to 2; position 2 gives index 1 and
    // ends at nullptr. A null position wraps round to the largest size_t and is caught by the
    // range check. Since positions are indices, removing a view during a walk shifts the ones
    // behind it.
    size_t i = size_t(reinterpret_cast<uintptr_t>(rPosition)) - 1;
    if (i >= m_viewList.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    CView* pView = m_viewList[i];
    rPosition = i + 1 < m_viewList.size() ? reinterpret_cast<POSITION>(uintptr_t(i + 2)) : nullptr;
    return pView;
}

void CDocument::AddView(CView* pView)
{
    // Null and already attached views are ignored, so a view is listed at most once and RemoveView
    // needs to erase only one entry.
    if (!pView || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end())
        return;
    m_viewList.push_back(pView);
    pView->SetDocument(this);
    OnChangedViewList();
}

// May delete the document: if this was the last view and m_bAutoDelete is set, OnChangedViewList
// ends in OnCloseDocument. Nothing may use the object after that call, which is why it comes last.
void CDocument::RemoveView(CView* pView)
{
    auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
    if (it == m_viewList.end())
        return;
    m_viewList.erase(it);
    pView->SetDocument(nullptr);
    OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
    // The last view gone: the document goes too.
    if (m_viewList.empty() && m_bAutoDelete)
        OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // Walks a copy, so an OnUpdate that adds or removes views does not invalidate the loop. A view
    // added meanwhile is not called in this round. A null pSender updates every view.
    std::vector<CView*> views = m_viewList;
    for (CView* pView : views)
        if (pView != pSender)
            pView->OnUpdate(pSender, lHint, pHint);
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Returns an open file that the caller owns and must give back through ReleaseFile, or nullptr
// with the reason in pError.
CFile* CDocument::GetFile(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    CFile* pFile = new CFile;
    if (!pFile->Open(lpszFileName, nOpenFlags, pError)) {
        delete pFile;
        return nullptr;
    }
    return pFile;
}

void CDocument::ReleaseFile(CFile* pFile, BOOL bAbort)
{
    if (!pFile)
        return;
    if (bAbort)
        pFile->Abort();
    else
        pFile->Close();
    // Reached only if Close did not throw. If it did, the file object still exists, and the
    // caller's handler releases it with bAbort set, so it is deleted exactly once.
    delete pFile;
}

BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName)
{
    CFileException fe;
    // The file is opened before the contents are cleared, so a file that can't be opened leaves
    // the current document as it was. Other programs may read it during the load but not write to
    // it.
    CFile* pFile = GetFile(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fe);
    if (!pFile) {
        ReportSaveLoadException(lpszPathName, &fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    DeleteContents();
    SetModifiedFlag();  // dirty while loading
    try {
        // bNoFlushOnDelete keeps the archive's destructor from flushing when an exception unwinds
        // it; a normal run ends with the explicit Close, which must come before the file is
        // released.
        CArchive ar(pFile, CArchive::load | CArchive::bNoFlushOnDelete);
        ar.m_pDocument = this;
        CWaitCursor wait;
        Serialize(ar);
        ar.Close();
        ReleaseFile(pFile, FALSE);
    } catch (CException* e) {
        ReleaseFile(pFile, TRUE);
        // Nothing partly loaded stays.
        DeleteContents();
        ReportSaveLoadException(lpszPathName, e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        e->Delete();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR lpszPathName)
{
    // Written to a temporary file in the target's folder, which then replaces the target.
    CString target(lpszPathName);
    char full[MAX_PATH * 2];
    DWORD n = ::GetFullPathNameA(lpszPathName, sizeof full, full, nullptr);
    if (n > 0 && n < sizeof full)
        target = full;
    CString temp;
    // The process ID keeps two running programs from sharing a temporary file: for C:\a\b.txt and
    // process 1234 it is C:\a\b.txt.~1234.tmp. Staying in the same folder lets the later move be a
    // plain rename.
    temp.Format("%s.~%lu.tmp", target.GetString(), ::GetCurrentProcessId());
    CFileException fe;
    CFile* pFile = GetFile(temp, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe);
    if (!pFile) {
        // The error should name the file the user chose, not the temporary one.
        fe.m_strFileName = lpszPathName;
        ReportSaveLoadException(lpszPathName, &fe, TRUE, AFX_IDP_INVALID_FILENAME);
        return FALSE;
    }
    try {
        CArchive ar(pFile, CArchive::store | CArchive::bNoFlushOnDelete);
        ar.m_pDocument = this;
        CWaitCursor wait;
        Serialize(ar);
        ar.Close();
        // The file must be closed before the move below, as it was opened with shareExclusive.
        // Until then the old target is untouched, so a failure in Serialize costs only the
        // temporary file.
        ReleaseFile(pFile, FALSE);
    } catch (CException* e) {
        ReleaseFile(pFile, TRUE);
        ::DeleteFileA(temp);
        ReportSaveLoadException(lpszPathName, e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        e->Delete();
        return FALSE;
    }
    if (!::MoveFileExA(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // The error code is read before DeleteFileA, which could overwrite it.
        CFileException me(CFileException::OsErrorToException(LONG(::GetLastError())), LONG(::GetLastError()),
                          lpszPathName);
        ::DeleteFileA(temp);
        ReportSaveLoadException(lpszPathName, &me, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    // Cleared only once the target has really been replaced, so that a failed save still leads to
    // the prompt on closing.
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Picks the message by the exception's class and cause; a cause not listed keeps nIDPDefault. For
// example, a sharingViolation gives the write message when bSaving is set and the read message
// otherwise.
void CDocument::ReportSaveLoadException(LPCSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault)
{
    UINT nIDP = nIDPDefault;
    if (e && e->IsKindOf(RUNTIME_CLASS(CUserException)))
        return;  // already reported
    if (e && e->IsKindOf(RUNTIME_CLASS(CArchiveException))) {
        switch (static_cast<CArchiveException*>(e)->m_cause) {
        case CArchiveException::badSchema:
        case CArchiveException::badClass:
        case CArchiveException::badIndex:
        case CArchiveException::endOfFile:
            nIDP = AFX_IDP_FAILED_INVALID_FORMAT;
            break;
        default:
            break;
        }
    } else if (e && e->IsKindOf(RUNTIME_CLASS(CFileException))) {
        switch (static_cast<CFileException*>(e)->m_cause) {
        case CFileException::fileNotFound:
        case CFileException::badPath:
            nIDP = AFX_IDP_FAILED_INVALID_PATH;
            break;
        case CFileException::diskFull:
            nIDP = AFX_IDP_FAILED_DISK_FULL;
            break;
        case CFileException::accessDenied:
        case CFileException::sharingViolation:
            nIDP = bSaving ? AFX_IDP_FAILED_ACCESS_WRITE : AFX_IDP_FAILED_ACCESS_READ;
            break;
        case CFileException::badSeek:
        case CFileException::hardIO:
        case CFileException::genericException:
            nIDP = bSaving ? AFX_IDP_FAILED_IO_ERROR_WRITE : AFX_IDP_FAILED_IO_ERROR_READ;
            break;
        case CFileException::endOfFile:
            nIDP = AFX_IDP_FAILED_INVALID_FORMAT;
            break;
        default:
            break;
        }
    }
    PromptWithArg(nIDP, lpszPathName, MB_ICONEXCLAMATION);
}

void CDocument::OnCloseDocument()
{
    // Frames go first (each takes its views); the document is freed last.
    BOOL bAutoDelete = m_bAutoDelete;
    // Switched off during the loop, or removing the last view would re-enter OnCloseDocument
    // through OnChangedViewList and delete the object while this call still runs.
    m_bAutoDelete = FALSE;
    while (!m_viewList.empty()) {
        CView* pView = m_viewList.front();
        CFrameWnd* pFrame = pView->GetParentFrame();
        if (pFrame && pFrame->m_hWnd) {
            PreCloseFrame(pFrame);
            pFrame->DestroyWindow();
        } else {
            RemoveView(pView);
        }
        // Destroying the frame need not have detached the view. This only compares pointers, since
        // the view may be gone by now, and makes sure each pass takes the front view off the list.
        if (!m_viewList.empty() && m_viewList.front() == pView)
            RemoveView(pView);
    }
    m_bAutoDelete = bAutoDelete;
    // Done here and not left to the destructor, where a derived class's override would no longer
    // be reached.
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

BOOL CDocument::CanCloseFrame(CFrameWnd*) { return SaveModified(); }

// TRUE means the caller may go on and discard the document: it was unmodified, was saved, or the
// user declined to save.
BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName;
    if (name.IsEmpty())
        name = m_strTitle;
    else {
        int slash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
        name = name.Mid(slash + 1);
    }
    if (name.IsEmpty())
        name = AfxLoadStandardString(AFX_IDS_UNTITLED);
    switch (PromptWithArg(AFX_IDP_ASK_TO_SAVE, name, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        // A failed save or a cancelled file dialog returns FALSE and so stops the closing too.
        return DoFileSave();
    case IDNO:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CDocument::DoFileSave()
{
    DWORD attrs = m_strPathName.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(m_strPathName);
    // INVALID_FILE_ATTRIBUTES has all bits set, so it must be ruled out before the read-only bit
    // is tested. A file that no longer exists is therefore saved under its old path again, while a
    // read-only one leads to the file dialog.
    if (m_strPathName.IsEmpty() || (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)))
        return DoSave(nullptr);
    return DoSave(m_strPathName);
}

// A null or empty path asks the user for a name, starting from the current path or else from the
// title. With bReplace FALSE the document keeps its own path and title after the save.
BOOL CDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace)
{
    CString newName = lpszPathName ? lpszPathName : "";
    if (newName.IsEmpty()) {
        CDocTemplate* pTemplate = GetDocTemplate();
        newName = m_strPathName;
        if (newName.IsEmpty()) {
            newName = m_strTitle;
            // A title is no file name: keep what a file name may hold and add the extension.
            int cut = newName.FindOneOf(" #%;/\\:*?\"<>|");
            // A title "Report #2" is cut at the space, index 6, and leaves "Report".
            if (cut >= 0)
                newName = newName.Left(cut);
            CString ext;
            if (pTemplate && pTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) {
                // Only the first extension of a list counts, and a leading star is dropped:
                // "*.txt;*.log" becomes ".txt".
                int semi = ext.Find(';');
                if (semi >= 0)
                    ext = ext.Left(semi);
                if (ext.Left(1) == "*")
                    ext = ext.Mid(1);
                newName += ext;
            }
        }
        CWinApp* pApp = AfxGetApp();
        if (!pApp || !pApp->m_pDocManager ||
            !pApp->m_pDocManager->DoPromptFileName(newName, bReplace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILE,
                                                   OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE, pTemplate))
            return FALSE;
    }
    CWaitCursor wait;
    if (!OnSaveDocument(newName))
        return FALSE;
    // The new path is taken over only after a successful save, so a failure leaves path, title and
    // recent files alone.
    if (bReplace)
        SetPathName(newName);
    return TRUE;
}

void CDocument::OnFileClose()
{
    if (!SaveModified())
        return;
    // The document may have deleted itself when this returns, so it has to stay the last
    // statement.
    OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }

void CDocument::OnFileSaveAs() { DoSave(nullptr); }

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Commands that the document's own message map leaves unhandled go on to its template; without
    // one the result is FALSE.
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
