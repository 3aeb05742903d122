// The framework's skinned push button: an owner-drawn button painted with GDI+ from a
// picture strip (normal, hot, pressed; the disabled image is a greyed normal image), an
// optional overlay strip, text and focus mark. Pictures are drawn at their natural size,
// placed, stretched, fitted or as a nine-grid; the window region cuts away the key colour.
// The same button serves as a text link and as a blinking attention button.
#pragma once

#include <afxwin.h>

#include <string>

#include "KWFGdiPlus.h"

struct SkinStateImages {
    Gdiplus::Bitmap* image = nullptr;
    Gdiplus::Bitmap* overlay = nullptr;
    Gdiplus::Bitmap* parts[9] = {};
    Gdiplus::Rect imageRect;
    Gdiplus::Rect source[9];
    Gdiplus::Rect dest[9];
    Gdiplus::Rect textRect;
    Gdiplus::Rect focusRect;
    Gdiplus::Point overlayPoint;
    Gdiplus::ARGB textColor = 0xFF000000;
    Gdiplus::Region* region = nullptr;  // the pixels of the (composed) image that are shown

    void FreeImages();
};

class CKWFSkinButton : public CButton, public CGdiPlusDoubleBuffering {
    DECLARE_DYNCREATE(CKWFSkinButton)
public:
    enum { STATE_NORMAL = 0, STATE_HOT = 1, STATE_PRESSED = 2, STATE_DISABLED = 3 };
    enum { MODE_PLACEMENT = 0x0F, MODE_OVERLAY_IN_IMAGE = 0x10, PLACE_NINEGRID = 7 };
    enum { BLINK_TIMER = 42 };

    CKWFSkinButton();
    ~CKWFSkinButton() override;

    // PNG resources (overlay id 0: no overlay).
    void LoadImages(UINT overlayId, UINT stripId, UINT mode);
    void LoadBitmapImages(UINT overlayId, UINT stripId, UINT mode);
    void LoadImagesFromResource(UINT overlayId, UINT stripId, UINT mode, LPCSTR stripType = "PNG",
                                LPCSTR overlayType = "PNG");

    void StartBlinking(UINT altOverlayId, UINT altStripId, UINT periodMs, LPCSTR stripType = "PNG",
                       LPCSTR overlayType = "PNG");
    void StopBlinking();

    // Null pointers and 0xFFFFFF take the defaults.
    void SetTextColors(const COLORREF* normal, const COLORREF* hot, const COLORREF* pressed);
    void SetUrl(bool enable, LPCSTR address);
    void SetToolTip(UINT stringId, bool active);
    void SetToolTipText(LPCSTR text, bool active);
    void SetButtonFont(CFont* font);
    void SetActiveLook(bool active, int selector);
    void Redraw();

    // Reads "KEY<sep>n,n[,n,n]" from a skin text: the first occurrence of the key counts; a
    // key whose `count` numbers cannot all be read is missing (false).
    static bool ReadSkinKey(LPCSTR text, LPCSTR key, int count, int* values);
    // The text when it fits the width, else its longest prefix that fits with "..." after it
    // (the whole text when not even one character does).
    static std::wstring FitWithEllipsis(Gdiplus::Graphics* g, const std::wstring& text, const Gdiplus::Font* font,
                                        const Gdiplus::StringFormat& format, Gdiplus::REAL width);
    // The part 0..8 whose source rectangle holds the point, 9 when none.
    static int HitTestNineGrid(const SkinStateImages& state, const Gdiplus::Point& pt);

    const SkinStateImages& GetState(int index) const { return m_states[index]; }
    int GetBlinkPhase() const { return m_nBlinkPhase; }
    bool IsHover() const { return m_bHover != 0; }

    // Public fields forms set directly.
    int m_nTextContrast = -1;
    int m_nTextAlign = -1;
    BYTE m_bEllipsis = TRUE;
    BYTE m_bFocusEllipse = FALSE;
    BYTE m_bOwnFocus = TRUE;
    Gdiplus::ARGB m_focusColor = 0xFF000000;

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void OnDrawItem(Gdiplus::Graphics* graphics, const Gdiplus::Rect& item, UINT itemId, UINT itemAction,
                    UINT itemState, ULONG_PTR itemData) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    void ApplySkinText(LPCSTR text, bool hasOverlay);
    void ComposeNineGrid();
    void UpdateWindowRegionUnion();
    Gdiplus::Rect PlacedRect(const Gdiplus::Rect& item, int iw, int ih) const;
    Gdiplus::Rect MapSkinRectToNineGrid(const Gdiplus::Rect& rect, const SkinStateImages& state) const;
    Gdiplus::Point MapSkinPointToNineGrid(const Gdiplus::Point& pt, const SkinStateImages& state) const;
    void DrawText(Gdiplus::Graphics* g, const Gdiplus::Rect& item, SkinStateImages& st, bool nine,
                  const Gdiplus::Matrix& place);
    void EnsureFamily();

    void OnMouseMove(UINT nFlags, CPoint point);
    void OnMouseHover(UINT nFlags, CPoint point);
    void OnMouseLeave();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnSize(UINT nType, int cx, int cy);
    void OnTimer(UINT_PTR nIDEvent);
    BOOL OnClicked();
    DECLARE_MESSAGE_MAP()

    Gdiplus::ResBitmap* m_pStrip = nullptr;
    Gdiplus::ResBitmap* m_pOverlay = nullptr;
    SkinStateImages m_states[4];
    Gdiplus::Region* m_pRegion = nullptr;
    Gdiplus::ARGB m_keyLow = 0xFFFF00FF, m_keyHigh = 0xFFFF00FF;
    Gdiplus::Font* m_pFont = nullptr;
    Gdiplus::FontFamily* m_pFamily = nullptr;
    INT m_fontStyle = Gdiplus::FontStyleRegular;
    CToolTipCtrl m_toolTip;
    CString m_strToolTip;
    BYTE m_bToolTipActive = FALSE;
    BYTE m_bHover = FALSE;
    BYTE m_bTracking = FALSE;
    BYTE m_bFontByCaller = FALSE;
    UINT m_nMode = 1;
    BYTE m_bInactiveLook = FALSE;
    int m_nLookSelector = 1;
    HCURSOR m_hCursor = nullptr;
    BYTE m_bLinkMode = FALSE;
    BYTE m_bOpenOnClick = FALSE;
    CString m_strUrl;
    int m_nBlinkPhase = 0;
    int m_nReloadKind = 0;
    UINT m_nStripId = 0;
    UINT m_nOverlayId = 0;
    BYTE m_bAlternatesLoaded = FALSE;
};
