/*
 * Runs the browse button of a file-or-folder edit. Attach ties it to its edit and picks the
 * picture; a click then tells the parent, lets the edit browse, and tells the parent again. The
 * tooltip is created late, on the first message that reaches PreTranslateMessage once the window
 * exists.
 */
#include "KWFModifyButton.h"

#include <shlobj.h>

#include "KWFEditFileOrFolder.h"
#include "KWFFolderChooser.h"
#include "KWFVisualManager.h"
#include "res/KWFResource.h"

IMPLEMENT_DYNCREATE(CKWFModifyButton, CKWFSkinButton)

void CKWFModifyButton::Attach(CKWFEditFileOrFolder* pEdit, UINT nPngId)
{
    // The pointer is only borrowed, and OnClicked calls through it, so the edit has to outlive its
    // use here.
    m_pEdit = pEdit;
    if (nPngId) {
        SetWindowText("");
        LoadImages(0, nPngId, 2);
    } else {
        CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
        LoadImages(0, vm ? vm->GetPushButtonSkinPngId() : IDP_KWF_PUSHBUTTON, PLACE_NINEGRID);
    }
}

BOOL CKWFModifyButton::PreTranslateMessage(MSG* pMsg)
{
    if (m_bToolTipPending && m_hWnd) {
        // Cleared before Create, so a failed creation is not retried on each message.
        m_bToolTipPending = FALSE;
        if (m_ownToolTip.Create(this)) {
            m_ownToolTip.Activate(TRUE);
            CRect rc;
            GetClientRect(&rc);
            CString text;
            text.LoadString(IDS_KWF_OPEN_BROWSE_DIALOG);
            m_ownToolTip.AddTool(this, text, &rc, 1);
        }
    }
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    if (m_ownToolTip.m_hWnd && (!vm || vm->m_bToolTips))
        m_ownToolTip.RelayEvent(pMsg);
    return CKWFSkinButton::PreTranslateMessage(pMsg);
}

BOOL CKWFModifyButton::OnClicked()
{
    if (!m_pEdit)
        return FALSE;
    CWnd* parent = GetParent();
    if (parent)
        parent->SendMessage(CKWFEditFileOrFolder::s_uiRegMsgId_OnClick, (WPARAM)m_pEdit);
    // The first notice is sent, so the parent has handled it before browsing starts.
    m_pEdit->OnBrowse();
    // The parent window may be gone after browsing. The second notice is posted and arrives after
    // this handler returns, so the edit must still exist then.
    if (parent && ::IsWindow(parent->m_hWnd))
        parent->PostMessage(CKWFEditFileOrFolder::s_uiRegMsgId_Clicked, (WPARAM)m_pEdit);
    // FALSE lets the parent receive the reflected BN_CLICKED as well.
    return FALSE;
}

bool CKWFModifyButton::ShellBrowseForFolder(CWnd* pOwner, CString& folder, UINT nFlags, LPCSTR pszTitle)
{
    if (LOBYTE(LOWORD(::GetVersion())) <= 3)
        return false;
    const UINT flags = nFlags ? nFlags : (BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON);
    CString chosen;
    if (!KwfChooseFolder(pOwner ? pOwner->GetSafeHwnd() : nullptr, pszTitle, flags, folder, chosen))
        return false;
    folder = chosen;
    return true;
}

BEGIN_MESSAGE_MAP(CKWFModifyButton, CKWFSkinButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()
