#include "KWFBrowseShellList.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>

#include "KWFAppUtil.h"
#include "KWFFileTool.h"
#include "KWFResource.h"
#include "KWFTimeUtil.h"

namespace {

// Date and time with seconds and four-digit year.
constexpr DWORD kDateTimeFlags = KWF_DT_SECONDS | KWF_DT_TIME | KWF_DT_DATE | KWF_DT_LONGYEAR;

// The file system path of an item relative to its parent folder; empty for virtual items.
// The parent folder names its own items by their parsing names (the full path for a file
// system item), which costs a fraction of resolving the whole id list from the desktop.
CString PathInFolder(LPSHELLFOLDER pFolder, LPCITEMIDLIST pidlRel)
{
    if (!pFolder || !pidlRel)
        return CString();
    ULONG attr = SFGAO_FILESYSTEM;
    if (FAILED(pFolder->GetAttributesOf(1, &pidlRel, &attr)) || !(attr & SFGAO_FILESYSTEM))
        return CString();
    STRRET sr{};
    char path[MAX_PATH] = "";
    if (FAILED(pFolder->GetDisplayNameOf(pidlRel, SHGDN_FORPARSING, &sr)) ||
        FAILED(::StrRetToBufA(&sr, pidlRel, path, sizeof(path))))
        return CString();
    return CString(path);
}

CString PathOfItem(LPBCGCBITEMINFO pItem)
{
    if (!pItem)
        return CString();
    if (pItem->pParentFolder && pItem->pidlRel)
        return PathInFolder(pItem->pParentFolder, pItem->pidlRel);
    char path[MAX_PATH] = "";
    if (!pItem->pidlFQ || !::SHGetPathFromIDListA(pItem->pidlFQ, path))
        return CString();
    return CString(path);
}

// Files of these types carry an icon of their own (or their target's), not their type's.
bool HasOwnIcon(const CString& lowerExtension)
{
    static const char* const own[] = {".exe", ".ico", ".lnk", ".cur", ".ani", ".url", ".pif", ".scr", ".dll", ".cpl"};
    for (const char* e : own)
        if (lowerExtension == e)
            return true;
    return false;
}

}  // namespace

bool IsExtensionInList(LPCSTR lowerExtensionList, LPCSTR path)
{
    if (!lowerExtensionList || !path)
        return false;
    LPCSTR dot = ::PathFindExtensionA(path);
    if (!dot || !*dot)
        return false;
    char ext[MAX_PATH];
    lstrcpynA(ext, dot, sizeof(ext));
    ::CharLowerA(ext);
    size_t len = std::strlen(ext);
    // Each entry starts at a dot; the match must end where the next entry (or the list) does.
    for (LPCSTR p = std::strstr(lowerExtensionList, ext); p; p = std::strstr(p + 1, ext)) {
        char after = p[len];
        if (after == '\0' || after == '.')
            return true;
    }
    return false;
}

CKwfBCGShellList::CKwfBCGShellList(LPCSTR extensions) : m_strExtensions(extensions ? extensions : "")
{
    m_strExtensions.MakeLower();
    m_pShellManager = g_pShellManager;
}

HRESULT CKwfBCGShellList::DisplayFolder(LPCSTR lpszPath)
{
    if (!m_pShellManager)
        m_pShellManager = g_pShellManager;
    if (!m_pShellManager)
        return E_FAIL;
    return CBCGShellList::DisplayFolder(lpszPath);
}

HRESULT CKwfBCGShellList::DisplayFolder(LPBCGCBITEMINFO lpItemInfo)
{
    if (!m_pShellManager)
        m_pShellManager = g_pShellManager;
    if (!m_pShellManager)
        return E_FAIL;
    return CBCGShellList::DisplayFolder(lpItemInfo);
}

HRESULT CKwfBCGShellList::EnumObjects(LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent)
{
    IEnumIDList* pEnum = nullptr;
    HRESULT hr = pParentFolder->EnumObjects(GetSafeHwnd(), GetItemTypes(), &pEnum);
    if (FAILED(hr) || !pEnum)
        return FAILED(hr) ? hr : S_OK;
    LPITEMIDLIST pidlRel = nullptr;
    ULONG fetched = 0;
    while (pEnum->Next(1, &pidlRel, &fetched) == S_OK && fetched == 1) {
        if (!m_strExtensions.IsEmpty()) {
            // Only items with a file system path and a listed extension.
            CString path = PathInFolder(pParentFolder, pidlRel);
            if (path.IsEmpty() || !IsExtensionInList(m_strExtensions, path)) {
                m_pShellManager->FreeItem(pidlRel);
                pidlRel = nullptr;
                continue;
            }
        }
        m_pPathItem = nullptr;
        m_bInserting = TRUE;
        int row = InsertShellItem(pParentFolder, pidlParent, pidlRel);
        m_bInserting = FALSE;
        m_pPathItem = nullptr;
        pidlRel = nullptr;
        // Items without a file name (virtual ones) are not offered.
        if (row >= 0 && GetItemText(row, ColumnName).IsEmpty())
            DeleteItem(row);
    }
    pEnum->Release();
    return S_OK;
}

CString CKwfBCGShellList::OnGetItemText(int iItem, int iColumn, LPBCGCBITEMINFO pItem)
{
    CString path;
    if (m_bInserting && pItem && pItem == m_pPathItem) {
        path = m_strPathItem;
    } else {
        path = PathOfItem(pItem);
        // Only the row being inserted reuses the look-up for its other columns.
        if (m_bInserting) {
            m_pPathItem = pItem;
            m_strPathItem = path;
            m_bDataRead = FALSE;
        }
    }
    switch (iColumn) {
    case ColumnName:
        if (path.IsEmpty())
            return CString();
        return CString(::PathFindFileNameA(path));
    case ColumnSize: {
        // The directory entry gives size and time without opening the file.
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!ReadEntry(pItem, path, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return CString();
        return CKWFFileTool::FormatFileSize(((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow, false);
    }
    case ColumnType: {
        std::string key;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        const bool known = ReadEntry(pItem, path, data);
        bool file = known && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        // Plain folders are all of one type: asked for the first one only.
        const bool plainFolder = known && !file && pItem && m_pShellManager &&
                                 m_pShellManager->IsPlainFolder(pItem->pParentFolder, pItem->pidlRel);
        if (plainFolder && !m_strFolderType.IsEmpty())
            return m_strFolderType;
        if (file) {
            CString ext = ::PathFindExtensionA(path);
            ext.MakeLower();
            key = (LPCSTR)ext;
            auto it = m_typeNames.find(key);
            if (it != m_typeNames.end())
                return it->second;
        }
        SHFILEINFOA sfi{};
        if (!pItem || !pItem->pidlFQ ||
            !::SHGetFileInfoA((LPCSTR)pItem->pidlFQ, 0, &sfi, sizeof(sfi), SHGFI_PIDL | SHGFI_TYPENAME))
            return CString();
        if (file)
            m_typeNames[key] = sfi.szTypeName;
        else if (plainFolder)
            m_strFolderType = sfi.szTypeName;
        return CString(sfi.szTypeName);
    }
    case ColumnModified: {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!ReadEntry(pItem, path, data))
            return CString();
        CString text;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            FormatDateTime(text, CKWFFileTool::GetLastWriteTime(path), kDateTimeFlags);
        else
            FormatDateTime(text, data.ftLastWriteTime, kDateTimeFlags);
        return text;
    }
    default:
        return CString();
    }
}

int CKwfBCGShellList::OnGetItemIcon(int iItem, LPBCGCBITEMINFO pItem)
{
    // A plain file shows its type's icon: the system index is asked once per extension by
    // the file's attributes. The first file of each extension is also asked by its item;
    // where the two differ the type has icons per file and every file is asked by its item.
    CString path = (m_bInserting && pItem && pItem == m_pPathItem) ? m_strPathItem : PathOfItem(pItem);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!ReadEntry(pItem, path, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return CBCGShellList::OnGetItemIcon(iItem, pItem);
    CString ext = ::PathFindExtensionA(path);
    ext.MakeLower();
    if (ext.IsEmpty() || HasOwnIcon(ext))
        return CBCGShellList::OnGetItemIcon(iItem, pItem);
    std::string key = (LPCSTR)ext;
    auto it = m_typeIcons.find(key);
    if (it != m_typeIcons.end())
        return it->second >= 0 ? it->second : CBCGShellList::OnGetItemIcon(iItem, pItem);
    const int own = CBCGShellList::OnGetItemIcon(iItem, pItem);
    SHFILEINFOA sfi{};
    int byType = -1;
    if (::SHGetFileInfoA(path, FILE_ATTRIBUTE_NORMAL, &sfi, sizeof(sfi),
                         SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
        byType = sfi.iIcon;
    m_typeIcons[key] = (own == byType) ? byType : -1;
    return own;
}

BOOL CKwfBCGShellList::ReadEntry(LPBCGCBITEMINFO pItem, const CString& path, WIN32_FILE_ATTRIBUTE_DATA& data)
{
    const bool row = m_bInserting && pItem && pItem == m_pPathItem;
    if (row && m_bDataRead) {
        data = m_dataPathItem;
        return m_bDataOk;
    }
    const BOOL ok = !path.IsEmpty() && ::GetFileAttributesExA(path, GetFileExInfoStandard, &data);
    if (row) {
        m_bDataRead = TRUE;
        m_bDataOk = ok;
        m_dataPathItem = data;
    }
    return ok;
}

int CKwfBCGShellList::GetColumnWidth(enum ColumnType type)
{
    static const UINT headers[] = {IDS_KWF_COLUMN_NAME, IDS_KWF_COLUMN_SIZE, IDS_KWF_COLUMN_TYPE,
                                   IDS_KWF_COLUMN_MODIFIED, IDS_KWF_COLUMN_FOLDER};
    if (type < ColumnName || type > ColumnFolder)
        return 0;
    CString header = LoadText(headers[type]);
    CString sample;
    if (type == ColumnSize) {
        sample = CKWFFileTool::FormatFileSize(1048576, false);
    } else if (type == ColumnModified) {
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        FormatDateTime(sample, now, kDateTimeFlags);
    }
    if (!GetSafeHwnd())
        return 0;
    CClientDC dc(this);
    CFont* pOld = dc.SelectObject(GetFont());
    int w = std::max(dc.GetTextExtent(header).cx, dc.GetTextExtent(sample).cx);
    if (pOld)
        dc.SelectObject(pOld);
    // The list view draws its cell text inset on both sides; without that margin the
    // widest sample is cut off with an ellipsis.
    return w + 2 + 12;
}

void CKwfBCGShellList::OnSetColumns()
{
    static const struct {
        enum ColumnType type;
        UINT text;
        int fmt;
    } cols[] = {{ColumnName, IDS_KWF_COLUMN_NAME, LVCFMT_LEFT},
                {ColumnSize, IDS_KWF_COLUMN_SIZE, LVCFMT_RIGHT},
                {ColumnType, IDS_KWF_COLUMN_TYPE, LVCFMT_LEFT},
                {ColumnModified, IDS_KWF_COLUMN_MODIFIED, LVCFMT_LEFT}};
    int sum = 0, i = 0;
    int widths[4];
    for (const auto& c : cols) {
        widths[i] = GetColumnWidth(c.type);
        sum += widths[i];
        ++i;
    }
    CRect rc;
    GetClientRect(&rc);
    int spare = rc.Width() - (sum + ::GetSystemMetrics(SM_CXVSCROLL));
    if (spare > 0)
        widths[0] += spare;
    i = 0;
    for (const auto& c : cols) {
        InsertColumn(i, LoadText(c.text), c.fmt, widths[i], i);
        ++i;
    }
}

void CKwfBCGShellList::DoDefault(int iItem)
{
    if (!m_bNavigate)
        return;
    auto* pItem = reinterpret_cast<LPBCGCBITEMINFO>(GetItemData(iItem));
    CString path = PathOfItem(pItem);
    // Only folders are opened here; what happens to files is the owner's business.
    DWORD attr = path.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(path);
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY))
        CBCGShellList::DoDefault(iItem);
}
