/*
 * Remembers where a window's child controls first stood and moves them from those places when the
 * window gets a new size. InitLayout hooks up the background callbacks, records the client size
 * and the controls, and captures the painted background; ApplyLayout then runs over the same
 * bindings for a given size. Painting goes through EraseBackground, and OnCtlColor hands the
 * captured picture to controls so that they blend in. The mix-in owns the bindings, the captured
 * brush and the caption manager, but not the owner window, which must exist before a control can
 * be bound.
 */
#include "KWFResizeableWnd.h"

#include <afxocc.h>

#include <new>

#include "KWFBmpCaptionMgr.h"
#include "KWFTrace.h"
#include "KWFUxTheme.h"
#include "KWFVisualManager.h"
#include "KWFWindowUtil.h"

namespace KWFResizeableWnd {

// ---- binding list ------------------------------------------------------------------------
CResizeCtlList::~CResizeCtlList() { RemoveAll(); }

// Frees the bindings before the list drops their pointers, since a vector of raw pointers deletes
// nothing itself.
void CResizeCtlList::RemoveAll()
{
    for (CBindCtlToConstraint* p : m_bindings)
        delete p;
    m_bindings.clear();
}

// Bindings are keyed by control id. Add does not look for duplicates, so BindControl asks here
// first to keep one binding per id.
CBindCtlToConstraint* CResizeCtlList::Find(int nCtlId) const
{
    for (CBindCtlToConstraint* p : m_bindings)
        if (p->m_nCtlId == nCtlId)
            return p;
    return nullptr;
}

// ---- window helpers ------------------------------------------------------------------------
int GetListColumnCount(HWND hWnd)
{
    if (!hWnd)
        return 0;
    // The two lowest style bits hold a list view's mode: report is 1 and list is 3, while icon (0)
    // and small icon (2) end here. Other window classes use these bits differently, so the class
    // name is tested next.
    DWORD type = (DWORD)::GetWindowLongPtr(hWnd, GWL_STYLE) & 3;
    if (type != LVS_REPORT && type != LVS_LIST)
        return 0;
    char cls[32] = "";
    ::GetClassNameA(hWnd, cls, sizeof cls);
    if (lstrcmpiA(cls, "SysListView32") != 0)
        return 0;
    // A list view that has no header control answers null and counts as having no columns.
    HWND hHeader = (HWND)::SendMessage(hWnd, LVM_GETHEADER, 0, 0);
    if (!hHeader)
        return 0;
    int n = (int)::SendMessage(hHeader, HDM_GETITEMCOUNT, 0, 0);
    return n > 0 ? n : 0;
}

bool IsGeometryMarker(HWND hWnd)
{
    char cls[16] = "";
    ::GetClassNameA(hWnd, cls, sizeof cls);
    if (lstrcmpiA(cls, "Button") != 0)
        return false;
    DWORD style = (DWORD)::GetWindowLongPtr(hWnd, GWL_STYLE);
    if (style & WS_VISIBLE)
        return false;
    // A group box has button type 7 and passes; a plain push button has type 0 and is refused even
    // when it is hidden and carries the text.
    if (!(style & 7))
        return false;
    char text[256] = "";
    ::GetWindowTextA(hWnd, text, sizeof text);
    return strncmp(text, "$Geometry:", 10) == 0;
}

bool IsWindowInsideWindow(HWND hWndInner, HWND hWndOuter)
{
    RECT inner, outer, both;
    ::GetWindowRect(hWndInner, &inner);
    ::GetWindowRect(hWndOuter, &outer);
    ::IntersectRect(&both, &inner, &outer);
    // The inner window is inside when the intersection takes nothing away from it. Inner
    // (10,10,50,30) in outer (0,0,100,100) intersects to itself and passes; with the outer right
    // edge at 40 the intersection ends at 40 and fails. Shared edges still count as inside.
    return ::EqualRect(&both, &inner) != 0;
}

// ---- the mix-in ------------------------------------------------------------------------------
CResizeableWnd::CResizeableWnd(CWnd* pOwner, UINT nTemplateId, BYTE bBackgroundOption)
    : m_pOwner(pOwner),
      m_bBackgroundOption(bBackgroundOption),
      m_backgroundMgr(pOwner, bBackgroundOption),
      m_nTemplateId(nTemplateId)
{
    // The theme state is read once, here; CaptureBackground goes by this field and makes no brush
    // while it is FALSE.
    m_bThemed = IsThemed() ? TRUE : FALSE;
}

CResizeableWnd::~CResizeableWnd()
{
    // The background manager is a member and is destroyed after this body, so its borrowed pointer
    // is cleared before the caption manager goes. A different caption manager set there is not
    // ours and stays.
    if (m_backgroundMgr.m_pCaptionMgr == m_pCaptionMgr)
        m_backgroundMgr.m_pCaptionMgr = nullptr;
    delete m_pCaptionMgr;
    m_pCaptionMgr = nullptr;
    delete m_pCapturedBrush;
    m_pCapturedBrush = nullptr;
}

bool CResizeableWnd::OnFillBackground(Gdiplus::Graphics* g, const RECT& rc)
{
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    // Without the framework's visual manager the answer is true, so the painting step is not
    // skipped.
    return !vm || vm->CallFillCallback(g, rc);
}

bool CResizeableWnd::OnDrawBackgroundImages(Gdiplus::Graphics* g, const RECT& rc)
{
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    return !vm || vm->CallImagesCallback(g, rc);
}

bool CResizeableWnd::OnBackgroundDrawn(Gdiplus::Graphics* g, const RECT& rc)
{
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    if (!vm)
        return true;
    // The callback gets the owner's whole client area instead of the rectangle passed in, which
    // serves only while the owner has no window.
    RECT client = rc;
    if (m_pOwner && m_pOwner->m_hWnd)
        ::GetClientRect(m_pOwner->m_hWnd, &client);
    return vm->CallDrawnCallback(g, client, m_bCaptionFrame != 0);
}

// The user pointer must be the CResizeableWnd address that InitLayout stores. With multiple
// inheritance the dialog's own address can differ from it, and a cast back from void* would not
// correct that. The call is virtual, so a derived window's override answers.
bool CResizeableWnd::FillThunk(void* user, Gdiplus::Graphics* g, const RECT& rc)
{
    return static_cast<CResizeableWnd*>(user)->OnFillBackground(g, rc);
}

bool CResizeableWnd::ImagesThunk(void* user, Gdiplus::Graphics* g, const RECT& rc)
{
    return static_cast<CResizeableWnd*>(user)->OnDrawBackgroundImages(g, rc);
}

bool CResizeableWnd::DrawnThunk(void* user, Gdiplus::Graphics* g, const RECT& rc)
{
    return static_cast<CResizeableWnd*>(user)->OnBackgroundDrawn(g, rc);
}

HRESULT CResizeableWnd::EnableBmpCaption(BOOL bMinimize, BOOL bMaximize, BOOL bHelp, BOOL bClose, int nIconMode,
                                         void* pTrayData, CWnd* pCaptionWnd, CWnd* pDialog, BOOL bShiftChildren)
{
    if (m_pCaptionMgr)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, "KWFResizeableWnd", __LINE__, E_UNEXPECTED);
    m_pCaptionMgr = new (std::nothrow) CKwfBmpCaptionMgr(pCaptionWnd ? pCaptionWnd : m_pOwner, pDialog, false);
    if (!m_pCaptionMgr)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, "KWFResizeableWnd", __LINE__, E_POINTER);
    // A caption window of its own marks the caption frame; OnBackgroundDrawn passes that mark on
    // to the visual manager.
    if (pCaptionWnd)
        m_bCaptionFrame = TRUE;
    // The background manager only borrows this pointer, and one that was set before is kept.
    if (!m_backgroundMgr.m_pCaptionMgr)
        m_backgroundMgr.m_pCaptionMgr = m_pCaptionMgr;
    return m_pCaptionMgr->Initialize(bMinimize, bMaximize, bHelp, bClose, nIconMode,
                                     static_cast<NOTIFYICONDATAA*>(pTrayData), true, bShiftChildren != FALSE);
}

HRESULT CResizeableWnd::SetCaptionText(LPCSTR pszText)
{
    if (!m_pCaptionMgr)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, "KWFResizeableWnd", __LINE__, E_FAIL);
    m_pCaptionMgr->SetTitle(pszText);
    if (m_pOwner && m_pOwner->m_hWnd)
        ::RedrawWindow(m_pOwner->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return S_OK;
}

bool CResizeableWnd::BindControl(CWnd* pOwner, int nCtlId, CResizeCtlList& list, const CResizeConstraint& constraint)
{
    // Nothing can be recorded before the owner window exists: refuse.
    if (!pOwner || !pOwner->m_hWnd || !::IsWindow(pOwner->m_hWnd))
        return false;
    // Binding again keeps the recorded rectangle and column widths, so a rule changed after the
    // window was resized still works from the first layout.
    if (CBindCtlToConstraint* p = list.Find(nCtlId)) {
        p->m_constraint = constraint;
        return true;
    }
    HWND hCtl = ::GetDlgItem(pOwner->m_hWnd, nCtlId);
    if (!hCtl)
        return false;
    auto* pBinding = new CBindCtlToConstraint;
    pBinding->m_nCtlId = nCtlId;
    pBinding->m_hCtl = hCtl;
    pBinding->m_constraint = constraint;
    ::GetWindowRect(hCtl, &pBinding->m_rcInitial);
    ::MapWindowPoints(nullptr, pOwner->m_hWnd, (LPPOINT)&pBinding->m_rcInitial, 2);
    // One width is recorded per column, in column order. MoveBoundControl compares this count with
    // the factors and the live columns before it touches a width.
    if (!constraint.columnFactors.empty()) {
        int n = GetListColumnCount(hCtl);
        for (int i = 0; i < n; i++)
            pBinding->m_initialColumnWidths.push_back((int)::SendMessage(hCtl, LVM_GETCOLUMNWIDTH, (WPARAM)i, 0));
    }
    list.Add(pBinding);
    return true;
}

bool CResizeableWnd::BindControlByFactors(int nCtlId, const std::vector<double>& columnFactors, double x, double y,
                                          double cx, double cy)
{
    CResizeConstraint c;
    MakeConstraintFromFactors(c, columnFactors, x, y, cx, cy);
    return BindControl(m_pOwner, nCtlId, m_bindings, c);
}

bool CResizeableWnd::BindControlBySpec(int nCtlId, const char* spec, const std::vector<double>& columnFactors)
{
    // Null or overlong text is refused before any parsing, and an existing binding of the id then
    // stays unchanged.
    if (!spec || strlen(spec) > (size_t)kMaxGeometrySpec)
        return false;
    CResizeConstraint c;
    // An invalid token ends the geometry text; what was parsed before it is bound.
    MakeConstraintFromSpec(c, spec, columnFactors);
    return BindControl(m_pOwner, nCtlId, m_bindings, c);
}

void CResizeableWnd::BindGeometryBoxes()
{
    HWND hOwner = m_pOwner ? m_pOwner->m_hWnd : nullptr;
    if (!hOwner)
        return;
    // Each marker applies its rule to the children lying wholly inside it. A child inside two
    // markers is bound twice, and the marker later in Z order wins, because BindControl replaces
    // the constraint.
    for (HWND hMarker = ::GetTopWindow(hOwner); hMarker; hMarker = ::GetWindow(hMarker, GW_HWNDNEXT)) {
        if (!IsGeometryMarker(hMarker))
            continue;
        char text[256] = "";
        ::GetWindowTextA(hMarker, text, sizeof text);
        // Steps over the ten characters of "$Geometry:" that IsGeometryMarker has matched, so
        // "$Geometry:abc" leaves "abc".
        const char* spec = text + 10;
        for (HWND hChild = ::GetTopWindow(hOwner); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
            if (hChild == hMarker || IsGeometryMarker(hChild))
                continue;
            if (!IsWindowInsideWindow(hChild, hMarker))
                continue;
            CResizeConstraint c;
            MakeConstraintFromSpec(c, spec, {});
            // The binding goes by id, so a child needs an id of its own among its siblings to get
            // its own binding.
            BindControl(m_pOwner, ::GetDlgCtrlID(hChild), m_bindings, c);
        }
    }
}

// Sets the reference that later passes measure from. The owner window must exist already;
// InitLayout checks that before calling.
void CResizeableWnd::CaptureInitialLayout()
{
    HWND hOwner = m_pOwner->m_hWnd;
    CRect rc;
    ::GetClientRect(hOwner, &rc);
    // For a child window GetMenu does not give a menu, as that slot holds the control id, so
    // WS_CHILD rules it out. For other windows with a menu, one menu row is added to the recorded
    // height.
    if (::GetMenu(hOwner) && !(::GetWindowLongPtr(hOwner, GWL_STYLE) & WS_CHILD))
        rc.bottom += ::GetSystemMetrics(SM_CYMENU);
    m_rcInitial = rc;
    m_rcLast = rc;
    BindGeometryBoxes();
    // Controls bound before this point get their rectangles taken afresh, so all of them match the
    // client size recorded above. One that cannot be found keeps its earlier rectangle.
    for (int i = 0; i < m_bindings.GetCount(); i++) {
        CBindCtlToConstraint* p = m_bindings.GetAt(i);
        HWND hCtl = BoundControl(*p);
        if (!hCtl)
            continue;
        ::GetWindowRect(hCtl, &p->m_rcInitial);
        ::MapWindowPoints(nullptr, hOwner, (LPPOINT)&p->m_rcInitial, 2);
    }
}

void CResizeableWnd::InitLayout()
{
    if (!m_pOwner || !m_pOwner->m_hWnd)
        return;
    // The callbacks must be in place before CaptureBackground, because the WM_PRINT it sends makes
    // the window paint its background.
    m_backgroundMgr.m_pfnFill = &FillThunk;
    m_backgroundMgr.m_pfnImages = &ImagesThunk;
    m_backgroundMgr.m_pfnDrawn = &DrawnThunk;
    m_backgroundMgr.m_pCallbackUser = this;
    m_backgroundMgr.Attach();
    CaptureInitialLayout();
    CaptureBackground();
    if (m_bBandShift) {
        int offset = 0;
        int height = m_backgroundMgr.GetBandHeight(&offset);
        if (height > 0) {
            HWND hOwner = m_pOwner->m_hWnd;
            m_nPendingHeightGrowth = height;
            RECT rcWnd;
            ::GetWindowRect(hOwner, &rcWnd);
            ::MapWindowPoints(nullptr, hOwner, (LPPOINT)&rcWnd, 2);
            // After the mapping rcWnd.top is the window's top edge in client coordinates, zero or
            // negative. With a top of -30 and an offset of 40, y is 10: recorded rectangles that
            // start below 10 move down by the band height, while one starting exactly at 10 stays.
            int y = offset + rcWnd.top;
            // The controls move below the band; their recorded places move with them, so
            // the next layout pass keeps them there.
            for (int i = 0; i < m_bindings.GetCount(); i++) {
                CBindCtlToConstraint* p = m_bindings.GetAt(i);
                if (p->m_rcInitial.top > y)
                    p->m_rcInitial.OffsetRect(0, height);
            }
            ShiftChildWindows(hOwner, height, y, true, false);
        }
    }
}

// The control of a binding: the one found before while it is still the owner's child with
// that id (a look-up by id asks the window server for all of the owner's children).
HWND CResizeableWnd::BoundControl(const CBindCtlToConstraint& b) const
{
    HWND hOwner = m_pOwner->m_hWnd;
    if (b.m_hCtl && ::IsWindow(b.m_hCtl) && ::GetParent(b.m_hCtl) == hOwner && ::GetDlgCtrlID(b.m_hCtl) == b.m_nCtlId)
        return b.m_hCtl;
    // A null result is stored too, so a control that is gone is looked up again on the next pass
    // and is found if it was created anew under the same id.
    b.m_hCtl = ::GetDlgItem(hOwner, b.m_nCtlId);
    return b.m_hCtl;
}

// The batch handle comes by reference because DeferWindowPos may return a different one, and the
// next control must use that.
void CResizeableWnd::MoveBoundControl(HDWP& hdwp, const CBindCtlToConstraint& b, int W, int H, int W0, int H0)
{
    HWND hCtl = BoundControl(b);
    if (!hCtl)
        return;
    const CRect& r = b.m_rcInitial;
    // The place is worked out from the initial rectangle and not from the current one, so rounding
    // does not add up over many size changes.
    CLayoutPlacement pl = ComputeBoundPlacement(b.m_constraint, r.left, r.top, r.right, r.bottom, W, H, W0, H0);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (::GetWindowLongPtr(hCtl, GWL_STYLE) & WS_VISIBLE)
        flags |= SWP_SHOWWINDOW;
    // A control already in its place is left alone: a move to the same place still costs
    // a trip to the window server and a round of position messages.
    CRect now;
    ::GetWindowRect(hCtl, &now);
    ::MapWindowPoints(nullptr, m_pOwner->m_hWnd, (LPPOINT)&now, 2);
    if (now != CRect(pl.x, pl.y, pl.x + pl.cx, pl.y + pl.cy)) {
        // A hosted ActiveX control cannot be moved in a deferred batch: it moves at once.
        if (hdwp && !AfxGetControlSite(hCtl))
            hdwp = ::DeferWindowPos(hdwp, hCtl, nullptr, pl.x, pl.y, pl.cx, pl.cy, flags);
        else
            ::SetWindowPos(hCtl, nullptr, pl.x, pl.y, pl.cx, pl.cy, flags);
    }

    const CResizeConstraint& c = b.m_constraint;
    // Column widths follow the control's width, so they are touched only when the constraint has
    // its CX flag.
    if (!c.columnFactors.empty() && (c.flags & CResizeConstraint::CX)) {
        int n = GetListColumnCount(hCtl);
        // Factors, recorded widths and live columns are matched by index. If columns were added or
        // removed since binding, the counts differ and the widths are left alone.
        if (n > 0 && (size_t)n == c.columnFactors.size() && (size_t)n == b.m_initialColumnWidths.size()) {
            for (int i = 0; i < n; i++) {
                double f = c.columnFactors[(size_t)i];
                // Written as a negated range test so that a NaN factor is skipped along with 0,
                // negative values and those above 1.
                if (!(f > 0.0 && f <= 1.0))
                    continue;
                // The column gets the owner's growth since the start, not since the last pass:
                // with W at 500 and W0 at 400, 100 goes in next to the column's initial width.
                int width = ComputeColumnWidth(f, W - W0, c.cxFactor, b.m_initialColumnWidths[(size_t)i]);
                if (::SendMessage(hCtl, LVM_GETCOLUMNWIDTH, (WPARAM)i, 0) != width)
                    ::SendMessage(hCtl, LVM_SETCOLUMNWIDTH, (WPARAM)i, MAKELPARAM((WORD)width, 0));
            }
        }
    }
}

void CResizeableWnd::ApplyLayout(int W, int H, int W0, int H0)
{
    // The proportional rules divide by the initial size: no pass without one.
    if (W0 == 0 || H0 == 0 || !m_pOwner || !m_pOwner->m_hWnd)
        return;
    // The count is only a starting size for the batch. When this returns null, MoveBoundControl
    // places the controls one by one.
    HDWP hdwp = ::BeginDeferWindowPos(m_bindings.GetCount());
    for (int i = 0; i < m_bindings.GetCount(); i++)
        MoveBoundControl(hdwp, *m_bindings.GetAt(i), W, H, W0, H0);
    if (hdwp)
        ::EndDeferWindowPos(hdwp);
    // Runs after the batch has ended, so an override finds the deferred controls already moved.
    OnLayoutApplied();
}

void CResizeableWnd::CaptureBackground()
{
    // The old brush goes first; on each early return below there is none, and OnCtlColor then
    // falls back to the hollow brush.
    delete m_pCapturedBrush;
    m_pCapturedBrush = nullptr;
    if (!m_bThemed || !m_pOwner || !m_pOwner->m_hWnd)
        return;
    HWND hSource = m_pOwner->m_hWnd;
    CRect rc;
    ::GetClientRect(hSource, &rc);
    // When the fill comes from the parent, the parent is asked to print, but the bitmap keeps the
    // size of the owner's client area.
    if (m_backgroundMgr.m_ownSet.m_nFillMode == DialogBackgroundSet::FILL_PARENT) {
        hSource = ::GetParent(hSource);
        if (!hSource)
            return;
    }
    if (rc.IsRectEmpty())
        return;
    HDC hScreen = ::GetDC(hSource);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    HBITMAP hBmp = ::CreateCompatibleBitmap(hScreen, rc.Width(), rc.Height());
    ::ReleaseDC(hSource, hScreen);
    // The bitmap is selected only while WM_PRINT draws into it, and is released before the brush
    // is made from it. PRF_CHILDREN is not asked for, so the child controls do not appear in the
    // picture.
    HGDIOBJ hOld = ::SelectObject(hMem, hBmp);
    ::SendMessage(hSource, WM_PRINT, (WPARAM)hMem, PRF_CLIENT | PRF_ERASEBKGND);
    ::SelectObject(hMem, hOld);
    m_pCapturedBrush = new CBrush;
    // GDI lets the bitmap be deleted once the pattern brush exists; the CBrush then owns the brush
    // handle.
    m_pCapturedBrush->Attach(::CreatePatternBrush(hBmp));
    ::DeleteObject(hBmp);
    ::DeleteDC(hMem);
}

BOOL CResizeableWnd::EraseBackground(CDC* pDC)
{
    if (!pDC || !m_pOwner || !m_pOwner->m_hWnd)
        return FALSE;
    // The caption is drawn over the background, so this order must stay.
    m_backgroundMgr.Paint(pDC);
    if (m_pCaptionMgr)
        m_pCaptionMgr->Draw(pDC);
    return TRUE;
}

// The visual manager's colours for an edit control; none without the framework's manager.
static HBRUSH EditColors(HWND hEdit, CDC* pDC)
{
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    if (!vm)
        return nullptr;
    pDC->SetBkColor(vm->GetEditBkColor(hEdit));
    pDC->SetTextColor(vm->GetEditTextColor(hEdit));
    CBrush* br = vm->GetEditBrush(hEdit);
    return br ? (HBRUSH)br->m_hObject : nullptr;
}

HBRUSH CResizeableWnd::OnCtlColor(CWnd* pWnd, CDC* pDC, UINT nCtlColor)
{
    if (!pWnd || !pDC)
        return nullptr;
    LRESULT lResult = 0;
    // A control with its own C++ object may answer the colour message itself, and a brush it gives
    // wins over the rules below.
    if (CWnd::FromHandlePermanent(pWnd->m_hWnd) && CWnd::ReflectLastMsg(pWnd->m_hWnd, &lResult) && lResult)
        return (HBRUSH)lResult;
    char cls[16] = "";
    ::GetClassNameA(pWnd->m_hWnd, cls, sizeof cls);
    bool isEdit = lstrcmpiA(cls, "edit") == 0;
    if (nCtlColor == CTLCOLOR_STATIC || nCtlColor == CTLCOLOR_BTN) {
        if (!isEdit) {
            pDC->SetBkMode(TRANSPARENT);
            if (m_pCapturedBrush) {
                CRect rc;
                pWnd->GetWindowRect(&rc);
                m_pOwner->ScreenToClient(&rc);
                // Shifts the pattern so that it lines up with the window. For a control at (20,30)
                // in the owner the origin is (-20,-30), which puts the background pixel of (20,30)
                // at the control's top left corner.
                pDC->SetBrushOrg(-rc.left, -rc.top);
                return (HBRUSH)m_pCapturedBrush->m_hObject;
            }
            return (HBRUSH)::GetStockObject(NULL_BRUSH);
        }
        // A read-only (or disabled) edit asks as a static.
        pDC->SetBkMode(OPAQUE);
        return EditColors(pWnd->m_hWnd, pDC);
    }
    if (nCtlColor == CTLCOLOR_EDIT && isEdit)
        return EditColors(pWnd->m_hWnd, pDC);
    return nullptr;
}

void CResizeableWnd::OnNotify(NMHDR* pNMHDR)
{
    if (pNMHDR && (int)pNMHDR->code == -200 /* PSN_SETACTIVE */ && m_pOwner && m_pOwner->m_hWnd) {
        CRect rc;
        m_pOwner->GetWindowRect(&rc);
        m_pOwner->SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height(), SWP_NOMOVE | SWP_NOZORDER);
    }
}

bool CResizeableWnd::FilterMessage(UINT message, WPARAM wParam)
{
    // The message counts as handled only when the background was painted; without an owner window
    // or a device context it goes on to normal processing.
    if (message == WM_ERASEBKGND)
        return EraseBackground(CDC::FromHandle((HDC)wParam)) != FALSE;
    return false;
}

}  // namespace KWFResizeableWnd
