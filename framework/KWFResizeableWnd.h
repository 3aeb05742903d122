// Layout mix-in of the framework's dialogs and form views: binds child controls to
// constraints and moves them in one deferred batch on every size change.
#pragma once

#include <afxwin.h>

#include <vector>

#include "KWFDlgBackground.h"
#include "KWFResizeConstraint.h"


namespace KWFResizeableWnd {

// One bound control.
class CBindCtlToConstraint {
public:
    int m_nCtlId = 0;
    mutable HWND m_hCtl = nullptr;  // the control last found for the id
    CRect m_rcInitial;  // in the owner's client coordinates
    CResizeConstraint m_constraint;
    std::vector<int> m_initialColumnWidths;
};

// The bindings of one window, in the order they were first made; owns them.
class CResizeCtlList {
public:
    CResizeCtlList() = default;
    ~CResizeCtlList();
    CResizeCtlList(const CResizeCtlList&) = delete;
    CResizeCtlList& operator=(const CResizeCtlList&) = delete;

    CBindCtlToConstraint* Find(int nCtlId) const;
    void Add(CBindCtlToConstraint* pBinding) { m_bindings.push_back(pBinding); }
    int GetCount() const { return (int)m_bindings.size(); }
    CBindCtlToConstraint* GetAt(int i) const { return m_bindings[(size_t)i]; }
    void RemoveAll();

private:
    std::vector<CBindCtlToConstraint*> m_bindings;
};

// Number of columns of a list view in report or list style ("SysListView32"), else 0.
int GetListColumnCount(HWND hWnd);
// A hidden "Button" child with one of the three lowest style bits whose text starts with
// "$Geometry:".
bool IsGeometryMarker(HWND hWnd);
// The child's window rectangle lies wholly inside the other's.
bool IsWindowInsideWindow(HWND hWndInner, HWND hWndOuter);

class CResizeableWnd {
public:
    // Size flags
    enum { SIZE_FIX_WIDTH = 1, SIZE_FIX_HEIGHT = 2 };

    CResizeableWnd(CWnd* pOwner, UINT nTemplateId, BYTE bBackgroundOption);

    // Virtual operations in slot order; the destructor follows the four.
    // Called after every layout pass.
    virtual void OnLayoutApplied() {}
    // Background painting questions (asked by the background manager): false skips the step.
    virtual bool OnFillBackground(Gdiplus::Graphics* pGraphics, const RECT& rect);
    virtual bool OnDrawBackgroundImages(Gdiplus::Graphics* pGraphics, const RECT& rect);
    virtual bool OnBackgroundDrawn(Gdiplus::Graphics* pGraphics, const RECT& rect);
    virtual ~CResizeableWnd();

    // Binding. Factors: a factor of 0 leaves that edge or size fixed.
    bool BindControlByFactors(int nCtlId, const std::vector<double>& columnFactors, double x, double y, double cx,
                              double cy);
    bool BindControlByFactors(int nCtlId, double x, double y, double cx, double cy) {
        return BindControlByFactors(nCtlId, {}, x, y, cx, cy);
    }
    bool BindControlBySpec(int nCtlId, const char* spec, const std::vector<double>& columnFactors = {});
    // False when the owner window or the control does not exist. Binding an id that is
    // bound already replaces only its constraint.
    static bool BindControl(CWnd* pOwner, int nCtlId, CResizeCtlList& list, const CResizeConstraint& constraint);
    void BindGeometryBoxes();

    void InitLayout();
    void CaptureInitialLayout();
    // Moves every bound control for the new client size; no pass while an initial size is 0.
    void ApplyLayout(int nWidth, int nHeight, int nInitialWidth, int nInitialHeight);
    void CaptureBackground();
    BOOL EraseBackground(CDC* pDC);
    HBRUSH OnCtlColor(CWnd* pWnd, CDC* pDC, UINT nCtlColor);
    void OnNotify(NMHDR* pNMHDR);
    bool FilterMessage(UINT message, WPARAM wParam);

    // Bitmap caption of the window (for the caption window, the owner when null, shown in the
    // dialog); E_UNEXPECTED when there is one already.
    HRESULT EnableBmpCaption(BOOL bMinimize, BOOL bMaximize, BOOL bHelp, BOOL bClose, int nIconMode,
                             void* pTrayData, CWnd* pCaptionWnd, CWnd* pDialog, BOOL bShiftChildren);
    HRESULT SetCaptionText(LPCSTR pszText);

    const CResizeCtlList& GetBindings() const { return m_bindings; }
    const CRect& GetInitialClientRect() const { return m_rcInitial; }

    CWnd* m_pOwner;
    BYTE m_bCaptionFrame = FALSE;
    CRect m_rcLast;
    CRect m_rcInitial;
    CResizeCtlList m_bindings;
    int m_nSizeFlags = 0;
    int m_nPendingHeightGrowth = 0;
    int m_nPendingWidthGrowth = 0;
    BYTE m_bThemed = FALSE;
    CBrush* m_pCapturedBrush = nullptr;
    BYTE m_bBackgroundOption;
    CKwfDlgBackgroundMgr m_backgroundMgr;
    CKwfBmpCaptionMgr* m_pCaptionMgr = nullptr;
    BYTE m_bBandShift = TRUE;
    UINT m_nTemplateId;

private:
    void MoveBoundControl(HDWP& hdwp, const CBindCtlToConstraint& binding, int W, int H, int W0, int H0);
    HWND BoundControl(const CBindCtlToConstraint& binding) const;
    static bool FillThunk(void* user, Gdiplus::Graphics* g, const RECT& rc);
    static bool ImagesThunk(void* user, Gdiplus::Graphics* g, const RECT& rc);
    static bool DrawnThunk(void* user, Gdiplus::Graphics* g, const RECT& rc);
};

}  // namespace KWFResizeableWnd
