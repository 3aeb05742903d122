/*
 * OnCreate builds and docks the bars, and after that the frame mostly routes messages between them
 * and the active view. A reset of the format bar comes back here and is passed on to it; choices
 * in its combos become character formats for the rich text view. Both the context menu over the
 * bars and the "Toolbars" submenu are built by MakeToolbarMenu, and their commands end in the view
 * handlers, which show, hide and check the bars. The bar state is loaded at the end of OnCreate
 * and saved in OnDestroy under the same registry base.
 */
#include "MainFrm.h"

#include "PlakdorApp.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CMainFrame, CBCGFrameWnd)

namespace {

// SetIndicators is given the count 4 as a literal, so a pane added here needs that number changed
// too.
constexpr UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
// Commands always shown in menus.
constexpr UINT kBasicCommands[] = {57600, 57601, 57603, 57607, 57665, 57643, 57635, 57634, 57637, 57642, 57636,
                                   57640, 57641, 57860, 32770, 57696, 32835, 32831, 57666, 57664, 32832};
constexpr UINT kEditCopy = 57634, kEditCut = 57635, kEditPaste = 57637;

}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CBCGFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(BCGM_TOOLBARMENU, OnToolbarMenu)
    ON_REGISTERED_MESSAGE(BCGM_RESETTOOLBAR, OnToolbarReset)
    ON_MESSAGE(WM_USER, OnSetBigIcon)
    ON_COMMAND(IDC_FONT_COMBO, OnFontCombo)
    ON_COMMAND(IDC_SIZE_COMBO, OnSizeCombo)
    ON_UPDATE_COMMAND_UI(IDC_FONT_COMBO, OnUpdateFormatCombo)
    ON_UPDATE_COMMAND_UI(IDC_SIZE_COMBO, OnUpdateFormatCombo)
    ON_COMMAND_RANGE(ID_VIEW_DEFAULT_TOOLBAR, ID_VIEW_FORMATBAR, OnViewBar)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_DEFAULT_TOOLBAR, ID_VIEW_FORMATBAR, OnUpdateViewBar)
    ON_COMMAND_RANGE(ID_VIEW_SELECTION_BAR, ID_VIEW_SELECTION_BAR, OnViewBar)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_SELECTION_BAR, ID_VIEW_SELECTION_BAR, OnUpdateViewBar)
    ON_COMMAND_RANGE(ID_USER_TOOLBAR_FIRST, ID_USER_TOOLBAR_LAST, OnViewUserToolbar)
    ON_UPDATE_COMMAND_UI_RANGE(ID_USER_TOOLBAR_FIRST, ID_USER_TOOLBAR_LAST, OnUpdateViewUserToolbar)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CBCGFrameWnd::PreCreateWindow(cs))
        return FALSE;
    cs.style |= FWS_PREFIXTITLE;
    return TRUE;
}

void CMainFrame::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    // Without FWS_ADDTOTITLE the frame's title is left alone, as it is before the window exists.
    if (!m_hWnd || !(GetStyle() & FWS_ADDTOTITLE))
        return;
    CDocument* doc = GetActiveDocument();
    // With no document from the active view, the first pane is asked instead. FromHandlePermanent
    // returns only objects already attached to a window, so a foreign or absent window gives null
    // and the title is built without a document name.
    if (!doc)
        if (auto* view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))))
            doc = view->GetDocument();
    UpdateFrameTitleForDocument(bAddToTitle && doc ? doc->GetTitle().GetString() : nullptr);
}

CMainFrame::~CMainFrame() = default;

// A return of -1 makes the window's creation fail. The steps depend on each other: each bar is
// created before it is docked, docking is enabled for bar and frame before DockControlBar, and the
// saved state is loaded last, when the bars it applies to are all in place.
int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    CBCGToolbarComboBoxButton::SetFlatMode();
    if (CBCGFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    CBCGToolBar::m_bAltCustomization = TRUE;

    // Few colours: the plain pictures; otherwise the hot and cold lists.
    HDC screen = ::GetDC(nullptr);
    // Bits per pixel times planes: 8 * 1 = 8 stays under 9 and gives picture ids of 0, while 32 *
    // 1 = 32 selects the cold and hot lists.
    const int bpp = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
    ::ReleaseDC(nullptr, screen);
    const UINT cold = bpp < 9 ? 0 : IDB_TOOLBAR_COLD, hot = bpp < 9 ? 0 : IDB_TOOLBAR_HOT;

    // Loading this bar's buttons leads to OnToolbarReset, which reaches the bar through the
    // m_wndFormatBar member.
    if (!m_wndFormatBar.CreateBar(this))
        return -1;
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY,
                               CRect(1, 1, 1, 1), ID_VIEW_DEFAULT_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME, cold, 0, FALSE, 0, 0, hot))
        return -1;
    CString title;
    title.LoadString(IDS_TOOLBAR_DEFAULT);
    m_wndToolBar.SetWindowText(title);

    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 4))
        return -1;
    if (!m_wndMenuBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, IDW_MENUBAR))
        return -1;
    m_wndMenuBar.SetBarStyle(m_wndMenuBar.GetBarStyle() | CBRS_SIZE_DYNAMIC);
    CBCGMenuBar::SetRecentlyUsedMenus(FALSE);

    m_wndMenuBar.EnableDocking(CBRS_ALIGN_ANY);
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    if (!CreateOutlookBar())
        return -1;
    // The docking order sets the arrangement: menu bar first, then the standard toolbar, then the
    // format bar.
    DockControlBar(&m_wndMenuBar);
    DockControlBar(&m_wndToolBar);
    m_wndFormatBar.EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndFormatBar);

    // These ids are for the user toolbars' windows; the commands that show or hide them use the
    // separate range from ID_USER_TOOLBAR_FIRST.
    InitUserToobars(nullptr, ID_USER_TOOLBAR_BAR_FIRST, ID_USER_TOOLBAR_BAR_LAST);
    CList<UINT, UINT> basic;
    for (UINT id : kBasicCommands)
        basic.AddTail(id);
    CBCGToolBar::SetBasicCommands(basic);

    // What the user showed or hid last time.
    LoadBarState(theApp.GetRegistryBase());
    return 0;
}

BOOL CMainFrame::CreateOutlookBar()
{
    if (!m_wndOutlookBar.Create("", this, CRect(0, 0, 96, 400), IDW_OUTLOOKBAR, WS_CHILD | WS_VISIBLE | CBRS_LEFT))
        return FALSE;
    m_wndOutlookBar.SetBackImage(IDB_OUTLOOK_BACK);
    m_wndOutlookBar.SetTextColor(RGB(0, 0, 0));
    CString page;
    page.LoadString(IDS_OUTLOOK_VIEW);
    m_wndOutlookBar.AddPage(page);
    // The cast makes the label a string resource id rather than a text pointer. The last argument
    // is the command the button sends.
    m_wndOutlookBar.AddButton(IDB_OUTLOOK_CD, (UINT)IDS_LABEL_CD, ID_PART_CD);
    m_wndOutlookBar.AddButton(IDB_OUTLOOK_FRONT, (UINT)IDS_LABEL_FRONT, ID_PART_FRONT);
    m_wndOutlookBar.AddButton(IDB_OUTLOOK_INSIDE, (UINT)IDS_LABEL_INSIDE, ID_PART_INSIDE);
    m_wndOutlookBar.AddButton(IDB_OUTLOOK_BACKCOVER, (UINT)IDS_LABEL_BACK, ID_PART_BACK);
    m_wndOutlookBar.EnableTextLabels(TRUE);
    m_wndOutlookBar.EnableSplitter(TRUE);
    m_wndOutlookBar.SetBarStyle(m_wndOutlookBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_wndOutlookBar.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    // Picture 230 is not among the program's resources: the bar keeps the default look.
    m_wndOutlookBar.SetBackImage(IDB_OUTLOOK_BACK2);
    m_wndOutlookBar.SetDefaultState();
    return TRUE;
}

void CMainFrame::OnDestroy()
{
    // The state is saved before the base class takes the message, because its cleanup destroys the
    // dock bars.
    SaveBarState(theApp.GetRegistryBase());
    CBCGFrameWnd::OnDestroy();
}

LRESULT CMainFrame::OnToolbarReset(WPARAM wParam, LPARAM)
{
    // wParam names the toolbar resource that was reset; only the format bar has placeholders to
    // replace.
    if ((UINT)wParam == IDR_FORMATBAR)
        m_wndFormatBar.OnReset();
    return 0;
}

// Returns null when the menu can't be loaded or copied. The result is a copy of the first submenu,
// so destroying the loaded resource menu doesn't affect it.
HMENU CMainFrame::MakeToolbarMenu()
{
    HMENU res = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_POPUP_TOOLBAR));
    if (!res)
        return nullptr;
    HMENU popup = CBCGToolbarMenuButton::CopyMenuTree(::GetSubMenu(res, 0));
    ::DestroyMenu(res);
    if (popup) {
        CMenu m;
        m.Attach(popup);
        SetupToolbarMenu(m, ID_USER_TOOLBAR_FIRST, ID_USER_TOOLBAR_LAST);
        // Without Detach the CMenu destructor would destroy the popup that is about to be
        // returned.
        m.Detach();
    }
    return popup;
}

LRESULT CMainFrame::OnToolbarMenu(WPARAM, LPARAM lParam)
{
    HMENU popup = MakeToolbarMenu();
    if (!popup)
        return 0;
    // The casts to short keep the sign: on a monitor left of the primary one x can be -200, which
    // would otherwise read as 65336. The pair -1, -1 stands for no position, and the cursor's is
    // used.
    CPoint pt((short)LOWORD(lParam), (short)HIWORD(lParam));
    if (pt.x == -1 && pt.y == -1)
        ::GetCursorPos(&pt);
    if (g_pContextMenuManager)
        g_pContextMenuManager->ShowPopupMenu(popup, pt.x, pt.y, this, TRUE);
    ::DestroyMenu(popup);
    return 0;
}

// Each path returns TRUE, so the popup is shown even when the toolbar menu can't be built; it then
// keeps its placeholder.
BOOL CMainFrame::OnShowPopupMenu(HMENU hMenuPopup)
{
    // The "Toolbars" placeholder (an item of this very menu) gives way to the toolbar menu.
    bool placeholder = false;
    for (int i = 0; i < ::GetMenuItemCount(hMenuPopup); ++i)
        if (::GetMenuItemID(hMenuPopup, i) == ID_TOOLBARS_PLACEHOLDER)
            placeholder = true;
    if (!placeholder)
        return TRUE;
    HMENU bars = MakeToolbarMenu();
    if (!bars)
        return TRUE;
    // The whole content goes, not just the placeholder. Position 0 is deleted each time because
    // the remaining items move up.
    while (::GetMenuItemCount(hMenuPopup) > 0)
        ::DeleteMenu(hMenuPopup, 0, MF_BYPOSITION);
    for (int i = 0; i < ::GetMenuItemCount(bars); ++i) {
        // A longer item text is cut to 127 characters and the ending zero.
        char text[128] = {};
        ::GetMenuStringA(bars, (UINT)i, text, sizeof text, MF_BYPOSITION);
        ::AppendMenuA(hMenuPopup, MF_STRING, ::GetMenuItemID(bars, i), text);
    }
    ::DestroyMenu(bars);
    return TRUE;
}

void CMainFrame::ToggleBar(CBCGControlBar& bar)
{
    ShowControlBar(&bar, !bar.IsWindowVisible());
}

// The message map sends whole id ranges here, so an id that belongs to no bar falls to the default
// and does nothing. A bar added here needs its case in OnUpdateViewBar as well.
void CMainFrame::OnViewBar(UINT nID)
{
    switch (nID) {
    case ID_VIEW_DEFAULT_TOOLBAR: ToggleBar(m_wndToolBar); break;
    case IDW_STATUSBAR: ToggleBar(m_wndStatusBar); break;
    case ID_VIEW_FORMATBAR: ToggleBar(m_wndFormatBar); break;
    case ID_VIEW_SELECTION_BAR: ToggleBar(m_wndOutlookBar); break;
    default: break;
    }
}

void CMainFrame::OnUpdateViewBar(CCmdUI* pCmdUI)
{
    CWnd* bar = nullptr;
    switch (pCmdUI->m_nID) {
    case ID_VIEW_DEFAULT_TOOLBAR: bar = &m_wndToolBar; break;
    case IDW_STATUSBAR: bar = &m_wndStatusBar; break;
    case ID_VIEW_FORMATBAR: bar = &m_wndFormatBar; break;
    case ID_VIEW_SELECTION_BAR: bar = &m_wndOutlookBar; break;
    // An id this frame doesn't know is passed on, so another handler can still set its state.
    default: pCmdUI->ContinueRouting(); return;
    }
    pCmdUI->SetCheck(bar->GetSafeHwnd() && bar->IsWindowVisible());
}

void CMainFrame::OnViewUserToolbar(UINT nID)
{
    // The command's offset in its range is the toolbar's index: ID_USER_TOOLBAR_FIRST + 2 means
    // index 2. No toolbar at that index means nothing happens, and the update handler disables the
    // item.
    if (CBCGToolBar* bar = GetUserBarByIndex((int)(nID - ID_USER_TOOLBAR_FIRST)))
        ShowControlBar(bar, !bar->IsWindowVisible());
}

void CMainFrame::OnUpdateViewUserToolbar(CCmdUI* pCmdUI)
{
    CBCGToolBar* bar = GetUserBarByIndex((int)(pCmdUI->m_nID - ID_USER_TOOLBAR_FIRST));
    pCmdUI->Enable(bar != nullptr);
    pCmdUI->SetCheck(bar && bar->IsWindowVisible());
}

LRESULT CMainFrame::OnSetBigIcon(WPARAM wParam, LPARAM lParam)
{
    // wParam chooses which icon is fetched, yet it is set as the big one either way: with 0 the
    // small icon becomes the big icon too. A wParam of -1 or an lParam of 0 changes nothing.
    if (wParam != (WPARAM)-1 && lParam != 0)
        SetIcon(GetIcon((BOOL)wParam), TRUE);
    return 0;
}

// The format bar's combos act on the selection of the rich text being edited (the frame's
// active view); the focus then goes back to the text.
void CMainFrame::OnFontCombo()
{
    auto* rich = dynamic_cast<CRichEditView*>(GetActiveView());
    CBCGToolbarFontCombo* font = m_wndFormatBar.GetFontCombo();
    const CBCGFontDesc* desc = font ? font->GetFontDesc() : nullptr;
    if (!rich || !desc)
        return;
    CHARFORMAT2A cf{};
    // The size tells the control which version of the structure it gets, and the mask which fields
    // count; the zeroed rest is ignored.
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_FACE | CFM_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters and always ends the name with a zero.
    lstrcpynA(cf.szFaceName, desc->m_strName, LF_FACESIZE);
    cf.bCharSet = desc->m_nCharSet;
    cf.bPitchAndFamily = desc->m_nPitchAndFamily;
    rich->SetCharFormat(cf);
    // The sizes of the new face; the size shown stays.
    if (CBCGToolbarFontSizeCombo* size = m_wndFormatBar.GetSizeCombo())
        size->RebuildFontSizes(desc->m_strName);
    // The format bar follows the selection only while the text has the focus, so returning it also
    // restarts the updates of the combos.
    rich->SetFocus();
}

void CMainFrame::OnSizeCombo()
{
    auto* rich = dynamic_cast<CRichEditView*>(GetActiveView());
    CBCGToolbarFontSizeCombo* size = m_wndFormatBar.GetSizeCombo();
    if (!rich || !size)
        return;
    // Twips are twentieths of a point: the accepted 20 to 32760 are 1 to 1638 points, and 12
    // points arrive as 240. A negative value means the combo holds no usable number. After either
    // message the text keeps its old size and still gets the focus back.
    const int twips = size->GetTwipSize();
    if (twips < 0)
        AfxMessageBox("Nummer", MB_ICONINFORMATION);
    else if (twips < 20 || twips > 32760)
        AfxMessageBox("FontSize", MB_ICONINFORMATION);
    else {
        CHARFORMAT2A cf{};
        cf.cbSize = sizeof cf;
        cf.dwMask = CFM_SIZE;
        cf.yHeight = twips;
        rich->SetCharFormat(cf);
    }
    rich->SetFocus();
}

void CMainFrame::OnUpdateFormatCombo(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Copy, Cut and Paste from the keyboard go to the format bar's combo when the focus is in
    // it (its edit field takes them); anywhere else they take the normal route to the view
    // and its label objects.
    const UINT id = LOWORD(wParam);
    // A control's own notification carries its window handle in lParam, so zero limits this to
    // commands from menus, accelerators and the like.
    if (lParam == 0 && (id == kEditCopy || id == kEditCut || id == kEditPaste)) {
        HWND focus = ::GetFocus();
        if (m_wndFormatBar.HasComboFocus(focus)) {
            ::SendMessageA(focus, id == kEditCopy ? WM_COPY : id == kEditCut ? WM_CUT : WM_PASTE, 0, 0);
            // TRUE ends the routing here; otherwise the view would carry out the same command on
            // its label objects.
            return TRUE;
        }
    }
    return CBCGFrameWnd::OnCommand(wParam, lParam);
}
