// The framework's message box: the application's AfxMessageBox calls end here. Standard
// MB_ flags plus "Yes/No to All" buttons and a "don't ask/tell me again" check box
// (KWFMessageBoxTable.h), skinned buttons, sized to its text; a registered message whose
// answer was remembered is answered without showing anything.
#pragma once

#include "KWFLabel.h"
#include "KWFMessageBoxTable.h"
#include "KWFResizeableDialog.h"
#include "KWFSkinButton.h"

namespace Gdiplus {
class ResBitmap;
}

class CKwfMessageBox : public CKWFResizeableDialog {
    DECLARE_DYNAMIC(CKwfMessageBox)
public:
    enum { MAX_BUTTONS = 6 };

    explicit CKwfMessageBox(CWnd* pParent = nullptr);
    ~CKwfMessageBox() override;

    // The remembered answer of a registered message, else the modal box's answer; IDCANCEL
    // without a window for a button type the box does not know.
    int DoMessageBox(LPCSTR lpszText, UINT nFlags, UINT nMessageId);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // What the box chose (for callers and tests).
    int GetButtonCount() const { return m_nButtons; }
    int GetDefaultButton() const { return m_nDefault; }
    int GetAnswer(int index) const { return m_answers[index]; }
    int GetCheckBoxKind() const { return m_nCheckKind; }
    const CString& GetCaption() const { return m_strCaption; }

protected:
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnBackgroundDrawn(Gdiplus::Graphics* pGraphics, const RECT& rect) override;

    void EndWithAnswer(int nAnswer);
    void LayOut();
    CSize TextExtent(const CString& text, CFont* pFont, UINT format, int maxWidth = 0);

    CString m_strText;
    CString m_strCaption;
    UINT m_nFlags = 0;
    UINT m_nMessageId = 0;
    int m_nButtons = 0;
    int m_nDefault = 0;
    int m_answers[MAX_BUTTONS] = {};
    int m_nCheckKind = 0;  // 0 none, 1 tell, 2 ask
    int m_nButtonSet = -1;
    BYTE m_bYesToAll = FALSE;
    BYTE m_bNoToAll = FALSE;
    BYTE m_bEscapeAllowed = FALSE;
    HICON m_hSmallIcon = nullptr;
    CKWFLabel m_separator;
    CKWFSkinButton m_buttons[MAX_BUTTONS];
    CFont m_boldFont;
    Gdiplus::ResBitmap* m_pIcon = nullptr;
    CRect m_rcIcon;

    DECLARE_MESSAGE_MAP()
};

// The frame around the box that MFC's message box has: modeless windows rest, the owner is
// the safe owner, the help context is the prompt's, a box without icon gets its type's.
int KwfDoMessageBox(LPCSTR lpszPrompt, UINT nFlags, UINT nMessageId);
