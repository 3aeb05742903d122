// The file chooser's shell file list: the kit's shell list with an extension filter, the
// framework's columns (name, size, type, modified) and no folder navigation by default.
#pragma once

#include <BCGKit.h>

#include <map>
#include <string>

// True when the file's extension (lower-cased, with its dot) is one whole entry of the
// lower-cased list of dotted extensions run together (".wav.mp3"): ".mp" or ".w" do not
// match ".wav.mp3". A file without an extension never matches.
bool IsExtensionInList(LPCSTR lowerExtensionList, LPCSTR path);

class CKwfBCGShellList : public CBCGShellList {
public:
    // Column kinds measured by GetColumnWidth.
    enum ColumnType { ColumnName = 0, ColumnSize = 1, ColumnType = 2, ColumnModified = 3, ColumnFolder = 4 };

    // extensions: dotted extensions run together (".wav.mp3"); empty or null lists all items.
    explicit CKwfBCGShellList(LPCSTR extensions = nullptr);

    HRESULT DisplayFolder(LPCSTR lpszPath) override;
    HRESULT DisplayFolder(LPBCGCBITEMINFO lpItemInfo) override;
    void OnSetColumns() override;
    CString OnGetItemText(int iItem, int iColumn, LPBCGCBITEMINFO pItem) override;
    // Plain files take their type's icon, asked once per extension.
    int OnGetItemIcon(int iItem, LPBCGCBITEMINFO pItem) override;
    // Opens folders only while navigation is on; files are left to the owner.
    void DoDefault(int iItem) override;

    // The width a column of the kind needs: the larger of its header and a sample text in
    // this window's font, plus 2 and the list view's cell margins.
    using CListCtrl::GetColumnWidth;
    int GetColumnWidth(enum ColumnType type);

    void SetNavigation(BOOL bNavigate) { m_bNavigate = bNavigate; }
    BOOL GetNavigation() const { return m_bNavigate; }
    const CString& GetExtensions() const { return m_strExtensions; }

protected:
    HRESULT EnumObjects(LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent) override;

    CString m_strExtensions;
    CBCGShellManager* m_pShellManager = nullptr;
    BOOL m_bNavigate = FALSE;
    // While one row is inserted its columns share one path look-up.
    // Type names of files by lower-cased extension (the shell names file types by it).
    std::map<std::string, CString> m_typeNames;
    // System icon index by lower-cased extension; -1: the type has icons per file.
    std::map<std::string, int> m_typeIcons;
    BOOL m_bInserting = FALSE;
    LPBCGCBITEMINFO m_pPathItem = nullptr;
    CString m_strPathItem;
    // The directory entry of the row being inserted, read once for all its columns (read
    // anew when another row becomes the one being inserted).
    BOOL m_bDataRead = FALSE, m_bDataOk = FALSE;
    WIN32_FILE_ATTRIBUTE_DATA m_dataPathItem{};
    // The type name shared by plain folders (empty: not asked yet).
    CString m_strFolderType;
    // The directory entry of the item at path (for the row being inserted read only once).
    BOOL ReadEntry(LPBCGCBITEMINFO pItem, const CString& path, WIN32_FILE_ATTRIBUTE_DATA& data);
};
