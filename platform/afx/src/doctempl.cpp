// Document templates (single document), the document manager and the recent file list.
#include "afxwin.h"

#include <algorithm>

#include "wndstate.h"

// Creates and opens documents through templates and keeps the recent file menu. CDocManager asks
// its templates through MatchDocType how well they suit a path and hands the file to the best one,
// or brings the frame forward if the document is already open. CSingleDocTemplate holds one
// document and reuses it with the main frame, once SaveModified has agreed. A template's titles,
// filters and registry names come from one resource string that GetDocString splits, so
// LoadTemplate must run first. CRecentFileList works apart from the templates and keeps paths with
// the newest first.
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CDocManager, CObject)

// ---- CDocTemplate -------------------------------------------------------------------------------
CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass),
      m_bAutoDelete(TRUE)
{
}

CDocTemplate::~CDocTemplate() = default;

// Loads only while the string is empty, so the calls from the CSingleDocTemplate constructor and
// from AddDocTemplate do not load it twice.
void CDocTemplate::LoadTemplate()
{
    if (m_strDocStrings.IsEmpty())
        m_strDocStrings.LoadString(m_nIDResource);
}

// Fields are separated by line feeds. In "Main\nDoc\nText" index 1 skips past the first separator
// to position 5 and returns "Doc". A field that is present but empty gives TRUE, so callers test
// for an empty text as well; FALSE means that the string has too few fields.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    rString.Empty();
    int start = 0;
    for (int i = 0; i < int(index); ++i) {
        int nl = m_strDocStrings.Find('\n', start);
        if (nl < 0)
            return FALSE;
        start = nl + 1;
    }
    int nl = m_strDocStrings.Find('\n', start);
    rString = nl < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, nl - start);
    return TRUE;
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = nullptr; }

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    CObject* pObject = m_pDocClass->CreateObject();
    // The runtime class may create any CObject, so the kind is checked before the cast. An object
    // of the wrong kind is deleted here and the caller gets nullptr.
    CDocument* pDoc = pObject && pObject->IsKindOf(RUNTIME_CLASS(CDocument)) ? static_cast<CDocument*>(pObject) : nullptr;
    if (!pDoc) {
        delete pObject;
        return nullptr;
    }
    AddDocument(pDoc);
    return pDoc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    if (!m_pFrameClass)
        return nullptr;
    CObject* pObject = m_pFrameClass->CreateObject();
    CFrameWnd* pFrame =
        pObject && pObject->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(pObject) : nullptr;
    if (!pFrame) {
        delete pObject;
        return nullptr;
    }
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;  // the frame freed itself
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified()
{
    // Stops at the first document whose SaveModified refuses; documents handled before it may
    // already have been saved.
    POSITION pos = GetFirstDocPosition();
    while (pos)
        if (CDocument* pDoc = GetNextDoc(pos))
            if (!pDoc->SaveModified())
                return FALSE;
    return TRUE;
}

// GetNextDoc moves the position on before OnCloseDocument runs, so the walk does not depend on the
// document, which may delete itself on closing.
void CDocTemplate::CloseAllDocuments(BOOL)
{
    POSITION pos = GetFirstDocPosition();
    while (pos)
        if (CDocument* pDoc = GetNextDoc(pos))
            pDoc->OnCloseDocument();
}

// Looks for an open document with this path first, ignoring case, and only then at the extension.
// A document without a path, such as a new one, cannot match.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR lpszPathName, CDocument*& rpDocMatch)
{
    rpDocMatch = nullptr;
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* pDoc = GetNextDoc(pos);
        if (pDoc && !pDoc->GetPathName().IsEmpty() && pDoc->GetPathName().CompareNoCase(lpszPathName) == 0) {
            rpDocMatch = pDoc;
            return yesAlreadyOpen;
        }
    }
    CString ext;
    if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
        CString path(lpszPathName);
        int dot = path.ReverseFind('.');
        CString pathExt = dot >= 0 ? path.Mid(dot) : CString();
        int start = 0;
        while (start <= ext.GetLength()) {
            // Takes the list apart at the semicolons. For "*.txt;*.log" and a path ending in
            // ".LOG", the first round compares ".txt" and moves start to 6; the second compares
            // ".log" and matches without regard to case.
            int semi = ext.Find(';', start);
            CString one = semi < 0 ? ext.Mid(start) : ext.Mid(start, semi - start);
            if (one.Left(1) == "*")
                one = one.Mid(1);
            if (!one.IsEmpty() && one.CompareNoCase(pathExt) == 0)
                return yesAttemptNative;
            if (semi < 0)
                break;
            start = semi + 1;
        }
    }
    // A template does not refuse an unknown extension but gives a weaker answer, so a file with
    // another ending still finds a template if no better one exists.
    return yesAttemptForeign;
}

// ---- CSingleDocTemplate -----------------------------------------------------------------------------
CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_pOnlyDoc(nullptr)
{
    LoadTemplate();
}

// The document is not deleted, only cut loose, so that it does not keep a pointer to a template
// that is gone.
CSingleDocTemplate::~CSingleDocTemplate()
{
    if (m_pOnlyDoc) {
        m_pOnlyDoc->m_pDocTemplate = nullptr;
        m_pOnlyDoc = nullptr;
    }
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const
{
    // The position is only a mark that is not null; GetNextDoc tests it, returns the one document
    // and sets it to null, which ends the walk.
    return m_pOnlyDoc ? reinterpret_cast<POSITION>(uintptr_t(1)) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const
{
    CDocument* pDoc = rPos ? m_pOnlyDoc : nullptr;
    rPos = nullptr;
    return pDoc;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    // Only the document held here is forgotten; removing another one must not drop it.
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString title;
    if (!GetDocString(title, docName) || title.IsEmpty())
        title = AfxLoadStandardString(AFX_IDS_UNTITLED);
    pDocument->SetTitle(title);
}

// A null path means a new document. If a document exists, it is reused with the main frame and its
// contents are replaced, so callers may get back the same pointer as before. nullptr can mean that
// the user refused in SaveModified, as well as a failure.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* pDocument = nullptr;
    CFrameWnd* pFrame = nullptr;
    BOOL bCreated = FALSE;
    BOOL bWasModified = FALSE;
    if (m_pOnlyDoc) {
        pDocument = m_pOnlyDoc;
        if (!pDocument->SaveModified())
            return nullptr;
        CWnd* pMain = AfxGetMainWnd();
        pFrame = pMain && pMain->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(pMain) : nullptr;
    } else {
        pDocument = CreateNewDocument();
        bCreated = TRUE;
    }
    if (!pDocument) {
        AfxMessageBox(AfxLoadStandardString(AFX_IDP_FAILED_TO_CREATE_DOC), MB_ICONEXCLAMATION,
                      AFX_IDP_FAILED_TO_CREATE_DOC);
        return nullptr;
    }
    BOOL bFrameCreated = FALSE;
    if (!pFrame) {
        BOOL bAutoDelete = pDocument->m_bAutoDelete;
        pDocument->m_bAutoDelete = FALSE;  // a failed frame must not take the document
        pFrame = CreateNewFrame(pDocument, nullptr);
        pDocument->m_bAutoDelete = bAutoDelete;
        if (!pFrame) {
            AfxMessageBox(AfxLoadStandardString(AFX_IDP_FAILED_TO_CREATE_DOC), MB_ICONEXCLAMATION,
                          AFX_IDP_FAILED_TO_CREATE_DOC);
            // No frame took over the new document, so it is freed here; a document that existed
            // before the call is kept.
            if (bCreated)
                delete pDocument;
            return nullptr;
        }
        bFrameCreated = TRUE;
    }
    if (!lpszPathName) {
        SetDefaultTitle(pDocument);
        if (!pDocument->OnNewDocument()) {
            if (bFrameCreated)
                pFrame->DestroyWindow();
            return nullptr;
        }
    } else {
        CWaitCursor wait;
        // The flag is cleared so that it can serve as a signal: OnOpenDocument sets it once it
        // starts to replace the contents. If it is still clear after a failure, the old data is
        // intact and the saved flag is put back. The document can still be modified here if the
        // user chose not to save.
        bWasModified = pDocument->IsModified();
        pDocument->SetModifiedFlag(FALSE);
        if (!pDocument->OnOpenDocument(lpszPathName)) {
            if (bFrameCreated) {
                pFrame->DestroyWindow();
            } else if (!pDocument->IsModified()) {
                // Nothing touched: the document stays as it was.
                pDocument->SetModifiedFlag(bWasModified);
            } else {
                // The old contents are gone: start over with a new document.
                SetDefaultTitle(pDocument);
                pDocument->ClearPathName();
                if (!pDocument->OnNewDocument())
                    pDocument->SetModifiedFlag(FALSE);
                pDocument->UpdateAllViews(nullptr);
            }
            return nullptr;
        }
        pDocument->SetPathName(lpszPathName);
    }
    // Only the first frame becomes the main window. Later calls find it through AfxGetMainWnd and
    // reuse it instead of creating another.
    CWinThread* pThread = AfxGetThread();
    if (bFrameCreated && pThread && !pThread->m_pMainWnd)
        pThread->m_pMainWnd = pFrame;
    // Comes last, so that the views get their initial update from a document that is already
    // loaded or newly set up.
    InitialUpdateFrame(pFrame, pDocument, bMakeVisible);
    return pDocument;
}

// ---- CDocManager -------------------------------------------------------------------------------------
CDocManager::~CDocManager()
{
    // The manager owns the templates that have m_bAutoDelete set, which is the default. Clear the
    // flag for a template whose lifetime is managed elsewhere, or it would be deleted twice.
    for (CDocTemplate* p : m_templateList)
        if (p->m_bAutoDelete)
            delete p;
    m_templateList.clear();
}

// The order of adding counts: OnFileNew uses the first template, and OpenDocumentFile prefers the
// earlier one when two suit a file equally well.
void CDocManager::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (!pTemplate)
        return;
    pTemplate->LoadTemplate();
    m_templateList.push_back(pTemplate);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const
{
    return m_templateList.empty() ? nullptr : reinterpret_cast<POSITION>(uintptr_t(1));
}

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& pos) const
{
    // A position is the index plus one, so that index 0 is not mistaken for the null that ends the
    // walk. With two templates, position 1 gives item 0 and moves to 2; position 2 gives item 1
    // and becomes null. A null position wraps to a huge index and is caught by the range test.
    size_t i = size_t(reinterpret_cast<uintptr_t>(pos)) - 1;
    if (i >= m_templateList.size()) {
        pos = nullptr;
        return nullptr;
    }
    pos = i + 1 < m_templateList.size() ? reinterpret_cast<POSITION>(uintptr_t(i + 2)) : nullptr;
    return m_templateList[i];
}

int CDocManager::GetOpenDocumentCount()
{
    int n = 0;
    for (CDocTemplate* t : m_templateList) {
        POSITION pos = t->GetFirstDocPosition();
        while (pos)
            if (t->GetNextDoc(pos))
                ++n;
    }
    return n;
}

CDocument* CDocManager::OpenDocumentFile(LPCSTR lpszFileName)
{
    if (!lpszFileName || !*lpszFileName)
        return nullptr;
    // A quoted name (from a shell command) loses its quotes; the path is made absolute.
    CString name(lpszFileName);
    name.Trim();
    if (name.GetLength() >= 2 && name[0] == '"' && name[name.GetLength() - 1] == '"')
        name = name.Mid(1, name.GetLength() - 2);
    char full[MAX_PATH * 2];
    DWORD n = ::GetFullPathNameA(name, sizeof full, full, nullptr);
    // GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too small, so
    // either result means that full holds no usable path.
    if (n == 0 || n >= sizeof full) {
        AfxMessageBox(AfxLoadStandardString(AFX_IDP_INVALID_FILENAME), MB_ICONEXCLAMATION, AFX_IDP_INVALID_FILENAME);
        return nullptr;
    }
    CDocTemplate* pBest = nullptr;
    CDocTemplate::Confidence best = CDocTemplate::noAttempt;
    CDocument* pOpen = nullptr;
    for (CDocTemplate* t : m_templateList) {
        CDocument* pMatch = nullptr;
        CDocTemplate::Confidence c = t->MatchDocType(full, pMatch);
        // Strictly greater, so among equal answers the template added first wins. With noAttempt
        // as the starting value, a single weak answer is enough to be chosen.
        if (c > best) {
            best = c;
            pBest = t;
            if (c == CDocTemplate::yesAlreadyOpen) {
                pOpen = pMatch;
                break;
            }
        }
    }
    if (pOpen) {
        // Already open: bring its frame forward.
        POSITION pos = pOpen->GetFirstViewPosition();
        if (pos)
            if (CView* pView = pOpen->GetNextView(pos))
                if (CFrameWnd* pFrame = pView->GetParentFrame())
                    pFrame->ActivateFrame();
        return pOpen;
    }
    if (!pBest)
        return nullptr;
    return pBest->OpenDocumentFile(full);
}

BOOL CDocManager::SaveAllModified()
{
    for (CDocTemplate* t : m_templateList)
        if (!t->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession)
{
    for (CDocTemplate* t : m_templateList)
        t->CloseAllDocuments(bEndSession);
}

static void AppendFilter(CString& filter, const CString& text, const CString& pattern)
{
    filter += text;
    filter += '|';
    filter += pattern;
    filter += '|';
}

BOOL CDocManager::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                   CDocTemplate* pTemplate)
{
    CString filter;
    CString defExt;
    // Adds one filter entry and skips templates without a filter name or extension. For the text
    // "Text" and the extensions ".txt;.log" it appends "Text|*.txt;*.log|". The first extension
    // found, here "txt" without its dot, also becomes the default for names typed without one.
    auto addTemplate = [&](CDocTemplate* t) {
        CString text, ext;
        if (t->GetDocString(text, CDocTemplate::filterName) && !text.IsEmpty() &&
            t->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) {
            CString pattern;
            int start = 0;
            for (;;) {
                int semi = ext.Find(';', start);
                CString one = semi < 0 ? ext.Mid(start) : ext.Mid(start, semi - start);
                if (one.Left(1) != "*")
                    one = "*" + one;
                if (!pattern.IsEmpty())
                    pattern += ';';
                pattern += one;
                if (defExt.IsEmpty() && one.GetLength() > 2)
                    defExt = one.Mid(2);
                if (semi < 0)
                    break;
                start = semi + 1;
            }
            AppendFilter(filter, text, pattern);
        }
    };
    if (pTemplate)
        addTemplate(pTemplate);
    else
        for (CDocTemplate* t : m_templateList)
            addTemplate(t);
    AppendFilter(filter, AfxLoadStandardString(AFX_IDS_ALLFILTER), "*.*");
    // The entries are pairs closed by '|', and one more '|' marks the end of the list for
    // CFileDialog.
    filter += '|';

    CFileDialog dlg(bOpenFileDialog, defExt.IsEmpty() ? nullptr : defExt.GetString(), fileName,
                    lFlags | OFN_HIDEREADONLY | (bOpenFileDialog ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT), filter,
                    AfxGetMainWnd());
    // m_ofn keeps only a pointer to the title, so the string must live until DoModal has returned.
    CString title = AfxLoadStandardString(nIDSTitle);
    dlg.m_ofn.lpstrTitle = title;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    fileName = dlg.GetPathName();
    return TRUE;
}

void CDocManager::OnFileNew()
{
    // With several templates the first one makes the document.
    if (m_templateList.empty())
        return;
    m_templateList.front()->OpenDocumentFile(nullptr);
}

// The chosen name goes through the application object and not straight to this manager, so an
// application's own OpenDocumentFile takes part.
void CDocManager::OnFileOpen()
{
    CString newName;
    if (!DoPromptFileName(newName, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr))
        return;
    if (CWinApp* pApp = AfxGetApp())
        pApp->OpenDocumentFile(newName);
}

namespace {
// Creates the key if needed and writes one string; without a name it is the key's default value.
// The size counts the closing null, as REG_SZ requires.
bool SetClassesValue(LPCSTR key, LPCSTR value, LPCSTR name = nullptr)
{
    HKEY h = nullptr;
    if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = ::RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(lstrlenA(value) + 1)) ==
              ERROR_SUCCESS;
    ::RegCloseKey(h);
    return ok;
}
}  // namespace

void CDocManager::RegisterShellFileTypes(BOOL)
{
    char exe[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    CWinApp* pApp = AfxGetApp();
    BOOL bDDE = pApp && pApp->m_atomApp;
    for (CDocTemplate* t : m_templateList) {
        CString typeId, typeName, ext;
        // A template without a file type ID has nothing to register and is passed over.
        if (!t->GetDocString(typeId, CDocTemplate::regFileTypeId) || typeId.IsEmpty())
            continue;
        t->GetDocString(typeName, CDocTemplate::regFileTypeName);
        t->GetDocString(ext, CDocTemplate::filterExt);
        SetClassesValue(typeId, typeName);
        CString cmd;
        // With DDE the command line carries only /dde, and the file name follows in the ddeexec
        // command. The "%1" here is an argument of Format and is copied as it stands; in the print
        // commands below it is part of the format itself and must be written %%1.
        cmd.Format("\"%s\" %s", exe, bDDE ? "/dde" : "\"%1\"");
        SetClassesValue(typeId + "\\shell\\open\\command", cmd);
        if (bDDE)
            SetClassesValue(typeId + "\\shell\\open\\ddeexec", "[open(\"%1\")]");
        cmd.Format("\"%s\" /p \"%%1\"", exe);
        SetClassesValue(typeId + "\\shell\\print\\command", cmd);
        cmd.Format("\"%s\" /pt \"%%1\" \"%%2\" \"%%3\" \"%%4\"", exe);
        SetClassesValue(typeId + "\\shell\\printto\\command", cmd);
        cmd.Format("\"%s\",0", exe);
        SetClassesValue(typeId + "\\DefaultIcon", cmd);
        // Only the first extension is tied to the type: "*.txt;*.log" is cut to "*.txt" and then
        // to ".txt". UnregisterShellFileTypes shortens the list in the same way, so the two must
        // be changed together.
        int semi = ext.Find(';');
        if (semi >= 0)
            ext = ext.Left(semi);
        if (ext.Left(1) == "*")
            ext = ext.Mid(1);
        if (ext.GetLength() > 1 && ext[0] == '.')
            SetClassesValue(ext, typeId);
    }
}

void CDocManager::UnregisterShellFileTypes()
{
    for (CDocTemplate* t : m_templateList) {
        CString typeId, ext;
        if (!t->GetDocString(typeId, CDocTemplate::regFileTypeId) || typeId.IsEmpty())
            continue;
        ::RegDeleteTreeA(HKEY_CLASSES_ROOT, typeId);
        t->GetDocString(ext, CDocTemplate::filterExt);
        int semi = ext.Find(';');
        if (semi >= 0)
            ext = ext.Left(semi);
        if (ext.Left(1) == "*")
            ext = ext.Mid(1);
        if (ext.GetLength() > 1 && ext[0] == '.') {
            // Only an extension that still names this type goes.
            char value[256] = {};
            // The size goes in as the room in bytes. A value that does not fit makes the query
            // fail, and the extension key is then kept.
            LONG size = sizeof value;
            if (::RegQueryValueA(HKEY_CLASSES_ROOT, ext, value, &size) == ERROR_SUCCESS &&
                typeId.CompareNoCase(value) == 0)
                ::RegDeleteTreeA(HKEY_CLASSES_ROOT, ext);
        }
    }
}

// ---- CRecentFileList -----------------------------------------------------------------------------------
CRecentFileList::CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize,
                                 int nMaxDispLen)
    : m_nSize(nSize), m_arrNames(size_t(nSize)), m_strSectionName(lpszSection), m_strEntryFormat(lpszEntryFormat),
      m_nStart(nStart), m_nMaxDisplayLength(nMaxDispLen)
{
}

// found starts at the last slot, so a new path pushes out the oldest, while a known one only moves
// up. From A, B, C, adding B gives B, A, C; adding D to A, B, C gives D, A, B. Making the path
// absolute first lets different spellings of one file meet.
void CRecentFileList::Add(LPCSTR lpszPathName)
{
    if (!lpszPathName || !*lpszPathName || m_nSize <= 0)
        return;
    char full[MAX_PATH * 2];
    DWORD n = ::GetFullPathNameA(lpszPathName, sizeof full, full, nullptr);
    CString path = (n > 0 && n < sizeof full) ? CString(full) : CString(lpszPathName);
    int found = m_nSize - 1;
    for (int i = 0; i < m_nSize; ++i)
        if (m_arrNames[size_t(i)].CompareNoCase(path) == 0) {
            found = i;
            break;
        }
    for (int i = found; i > 0; --i)
        m_arrNames[size_t(i)] = m_arrNames[size_t(i - 1)];
    m_arrNames[0] = path;
}

// Moves the later names up so that the empty slots stay at the end. UpdateMenu depends on that,
// since it stops at the first empty one.
void CRecentFileList::Remove(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_nSize)
        return;
    for (int i = nIndex; i + 1 < m_nSize; ++i)
        m_arrNames[size_t(i)] = m_arrNames[size_t(i + 1)];
    m_arrNames[size_t(m_nSize - 1)].Empty();
}

void CRecentFileList::ReadList()
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    // Entries are numbered from 1, so slot 0 belongs to the first one. A missing entry reads as an
    // empty name.
    for (int i = 0; i < m_nSize; ++i) {
        CString entry;
        entry.Format(m_strEntryFormat, i + 1);
        CString value = pApp->GetProfileString(m_strSectionName, entry, "");
        // A stored name longer than a path can be is not a path.
        m_arrNames[size_t(i)] = value.GetLength() < MAX_PATH * 2 ? value : CString();
    }
}

void CRecentFileList::WriteList()
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    // The section is written anew: entries past the list's end go.
    pApp->WriteProfileString(m_strSectionName, nullptr, nullptr);
    for (int i = 0; i < m_nSize; ++i) {
        if (m_arrNames[size_t(i)].IsEmpty())
            continue;
        CString entry;
        entry.Format(m_strEntryFormat, i + 1);
        pApp->WriteProfileString(m_strSectionName, entry, m_arrNames[size_t(i)]);
    }
}

// FALSE means an index out of range or an empty slot, which UpdateMenu takes as the end of the
// list.
BOOL CRecentFileList::GetDisplayName(CString& strName, int nIndex, LPCSTR lpszCurDir, int nCurDir,
                                     BOOL bAtLeastName) const
{
    if (nIndex < 0 || nIndex >= m_nSize || m_arrNames[size_t(nIndex)].IsEmpty())
        return FALSE;
    CString path = m_arrNames[size_t(nIndex)];
    // Files of the current folder show their name only.
    if (lpszCurDir && nCurDir > 0 && path.GetLength() > nCurDir && path.Left(nCurDir).CompareNoCase(lpszCurDir) == 0 &&
        path.Find('\\', nCurDir + 1) < 0)
        path = path.Mid(nCurDir + (path[nCurDir] == '\\' ? 1 : 0));
    int slash = path.ReverseFind('\\');
    CString name = path.Mid(slash + 1);
    if (path.GetLength() <= m_nMaxDisplayLength || slash < 0) {
        strName = path;
    } else if (bAtLeastName && name.GetLength() + 4 >= m_nMaxDisplayLength) {
        // A long name is shown whole, even beyond the limit, because a cut name would be of no
        // use. With a limit of 30 this begins at 26 characters.
        strName = name;
    } else {
        // "C:\...\rest\name.ext": the drive, an ellipsis and as much of the end as fits.
        CString root = path.Left(path.Find('\\') + 1);
        // With a limit of 30, "C:\Projects\Reports\Year\summary.txt" has 36 characters. The root
        // takes 3 and the ellipsis 3, which leaves 24 for the end: "Reports\Year\summary.txt".
        // Cutting that at its first backslash drops the folder that may be incomplete and gives
        // "C:\...\Year\summary.txt".
        int room = m_nMaxDisplayLength - root.GetLength() - 3;
        CString tail = path.Right(std::max(room, name.GetLength()));
        int cut = tail.Find('\\');
        if (cut > 0 && tail.GetLength() > name.GetLength() + 1)
            tail = tail.Mid(cut);
        else if (tail.GetLength() > name.GetLength())
            tail = "\\" + name;
        strName = root + "..." + tail;
    }
    return TRUE;
}

// Replaces the menu's placeholder item by one item for each stored path. Slot 0 is read directly,
// so the list needs a size of at least one.
void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI)
{
    CMenu* pMenu = pCmdUI->m_pMenu;
    if (!pMenu)
        return;
    // The placeholder's text is kept on the first call, because its item is deleted below and its
    // ID goes to the first file. An empty list shows this text again, disabled.
    if (m_strOriginal.IsEmpty())
        pMenu->GetMenuString(pCmdUI->m_nID, m_strOriginal, MF_BYCOMMAND);
    if (m_arrNames[0].IsEmpty()) {
        if (!m_strOriginal.IsEmpty())
            pCmdUI->SetText(m_strOriginal);
        pCmdUI->Enable(FALSE);
        return;
    }
    // Removes the items of the previous call by their IDs, and the placeholder with them, so the
    // IDs from m_nID to m_nID + m_nSize - 1 must belong to this list alone.
    for (int i = 0; i < m_nSize; ++i)
        pMenu->DeleteMenu(pCmdUI->m_nID + UINT(i), MF_BYCOMMAND);
    char curDir[MAX_PATH] = {};
    DWORD nCurDir = ::GetCurrentDirectoryA(MAX_PATH, curDir);
    int nInserted = 0;
    for (int i = 0; i < m_nSize; ++i) {
        CString name;
        if (!GetDisplayName(name, i, curDir, int(nCurDir)))
            break;
        // A single '&' in a menu text underlines the next letter, so those in file names are
        // doubled. This comes after the shortening, which should count the characters as
        // displayed.
        name.Replace("&", "&&");
        CString text;
        // The number is also the access key. The tenth item gets 0, since only one digit can be
        // underlined.
        text.Format("&%d %s", (i + 1) % 10, name.GetString());
        pMenu->InsertMenu(pCmdUI->m_nIndex + UINT(i), MF_STRING | MF_BYPOSITION, pCmdUI->m_nID + UINT(i), text);
        ++nInserted;
    }
    // The caller's walk goes on after the inserted items.
    pCmdUI->m_nIndex += UINT(nInserted) - 1;
    // Deleting and inserting has changed the number of items, so the limit of the caller's walk is
    // read again. With the index at 5 and four files, the items lie at 5 to 8; the index is now 8
    // and the walk goes on at 9.
    pCmdUI->m_nIndexMax = pMenu->GetMenuItemCount();
    pCmdUI->m_bEnableChanged = TRUE;
}
