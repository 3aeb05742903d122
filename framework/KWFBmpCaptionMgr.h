// Bitmap caption band in place of a window's title bar: caption pictures (grey while the
// window is inactive), icon, title and skinned caption buttons; optionally a bottom band, a
// window shape cut along the magenta corners, and minimising to the notification area when
// the profile value "Min2Tray" asks for it.
#pragma once

#include <afxwin.h>
#include <shellapi.h>

#include "KWFRegistry.h"
#include "KWFSkinButton.h"

class CKwfBmpCaptionMgr : public CKwfRegKeyMonitor {
public:
    // Caption button command ids.
    enum { ID_BTN_HELP = 50000, ID_BTN_TRAY = 50001, ID_BTN_MINIMIZE = 50002, ID_BTN_MAXIMIZE = 50003,
           ID_BTN_CLOSE = 50004, ID_BTN_RESTORE = 50005 };
    enum { BTN_CLOSE = 0, BTN_MINIMIZE, BTN_MAXIMIZE, BTN_RESTORE, BTN_TRAY, BTN_HELP, BTN_COUNT };

    // Frame window: null takes the application's main window; dialog: null takes the frame.
    CKwfBmpCaptionMgr(CWnd* pFrame, CWnd* pDialog, bool bMain);
    ~CKwfBmpCaptionMgr() override;

    // The watched settings changed (watch thread): the caption band is painted again.
    void OnKeyChanged() override;

    HRESULT Initialize(BOOL bMinimize, BOOL bMaximize, BOOL bHelp, BOOL bClose, int nIconMode,
                       NOTIFYICONDATAA* pTrayData, bool bShapedFrameAllowed, bool bShiftChildren);
    void Draw(CDC* pDC);
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    void LayoutButtons(const CRect& client, bool bInvalidate);
    void SetTitle(LPCSTR pszTitle) { m_strTitle = pszTitle ? pszTitle : ""; }
    void MinimizeToTray();

    int GetCaptionHeight() const { return m_captionParts[0].size.cy; }
    bool IsActive() const { return m_bActive != 0; }
    CKWFSkinButton* GetButton(int index) { return m_buttonIds[index] ? &m_buttons[index] : nullptr; }
    const CString& GetTitle() const { return m_strTitle; }

    struct Part {
        CBitmap bitmap;
        CSize size{0, 0};
        CDC dc;
        CBitmap* oldBitmap = nullptr;
        CBitmap grey;
        CDC greyDc;
        CBitmap* oldGrey = nullptr;
    };

private:
    HRESULT LoadPart(Part& part, UINT id, bool grey, double greyFactor);
    void FreePart(Part& part);
    void InvalidateBand();
    bool HasTray() const { return m_bHasTray != 0; }

    CWnd* m_pFrame;
    CWnd* m_pDialog;
    BYTE m_bActive = TRUE;
    UINT m_buttonIds[BTN_COUNT] = {};
    Part m_captionParts[3];
    Part m_bottomParts[3];
    CSize m_buttonSize{0, 0};
    CKWFSkinButton m_buttons[BTN_COUNT];
    CFont* m_pFont = nullptr;
    HICON m_hIcon = nullptr;
    int m_nIconTop = 0;
    CString m_strTitle;
    BYTE m_bMain;
    BYTE m_bShapedFrame = FALSE;
    COLORREF m_clrFrameLine = 0;
    int m_nFrameLines = 0;
    BYTE m_bBottomApplied = FALSE;
    BYTE m_bHasTray = FALSE;
    NOTIFYICONDATAA m_tray = {};
};

// The profile value "Min2Tray" of section "Settings" (0 or 1).
bool ReadMin2TraySetting(bool bDefault);
void WriteMin2TraySetting(bool bOn);
