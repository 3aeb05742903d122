// The small skinned browse button glued to the right end of a file-or-folder edit, and the
// folder chooser it opens.
#pragma once

#include "KWFSkinButton.h"

class CKWFEditFileOrFolder;

class CKWFModifyButton : public CKWFSkinButton {
    DECLARE_DYNCREATE(CKWFModifyButton)
public:
    CKWFModifyButton() = default;

    // With a PNG id: no text, that picture at the bottom-right at its natural size; with 0:
    // the visual manager's push-button picture as a nine-grid.
    void Attach(CKWFEditFileOrFolder* pEdit, UINT nPngId);
    CKWFEditFileOrFolder* GetEdit() const { return m_pEdit; }
    CToolTipCtrl& GetOwnToolTip() { return m_ownToolTip; }

    // The framework's folder chooser (the shell's name space, read lazily) starting at
    // `folder`; on a choice `folder` becomes the chosen path and the result is true. Flags 0
    // take only file-system folders, an edit box and the new dialog style without its
    // new-folder button.
    static bool ShellBrowseForFolder(CWnd* pOwner, CString& folder, UINT nFlags, LPCSTR pszTitle);

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnClicked();
    DECLARE_MESSAGE_MAP()

    CKWFEditFileOrFolder* m_pEdit = nullptr;
    BYTE m_bToolTipPending = TRUE;
    CToolTipCtrl m_ownToolTip;
};
