/*
 * Shows the label being edited, prints the label sheet, and passes mouse, keyboard and menu
 * commands to the document's controller. Changes end in Redraw, which marks the off-screen image
 * as stale; the next DrawScreen rebuilds that image and copies it to the window. The toolbox is a
 * separate window, made once per view, that trades object properties with the view. Printing takes
 * its template from m_setup, and the serial copy count decides the number of pages.
 */
#include "PlakdorView.h"

#include "DocSheetSource.h"
#include "ObjectDialogs.h"
#include "PictureObject.h"
#include "PlakdorDoc.h"
#include "ViewDialogs.h"
#include "resource.h"

#include <afxdlgs.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNCREATE(CPlakdorView, CView)

namespace {
// Both hooks are shared by all views. The factory is called once per view, in its first
// OnInitialUpdate, so it must be set before then; without a sink, messages appear in a message
// box.
CPlakdorView::ToolboxFactory g_toolboxFactory = nullptr;
CPlakdorView::MessageSink g_messageSink = nullptr;
constexpr COLORREF kBackdrop = RGB(0x64, 0x64, 0x64);
constexpr int kUnitsPerPixel = kScreenUnitsPerPixel;
// One past the last entry of the table in DrawSoftCursor, which then draws nothing.
constexpr int kCursorNone = 5;
constexpr UINT kCmdDelete = ID_OBJECT_DELETE;
// The standard edit commands.
constexpr UINT kCmdCopy = 57634, kCmdCut = 57635, kCmdPaste = 57637, kCmdUndo = 57643, kCmdRedo = 57644;
constexpr UINT kMsgTemplateFileDamaged = WM_APP + 0x21;
}  // namespace

BEGIN_MESSAGE_MAP(CPlakdorView, CView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_KILLFOCUS()
    ON_WM_CAPTURECHANGED()
    ON_WM_SETCURSOR()
    ON_WM_CONTEXTMENU()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_SETFOCUS()
    ON_MESSAGE(kMsgTemplateFileDamaged, OnTemplateFileDamaged)
    ON_MESSAGE(kMsgLabelRepaint, OnLabelRepaint)
    ON_COMMAND(ID_VIEW_TOOLBOX, OnToolbox)
    ON_UPDATE_COMMAND_UI(kCmdUndo, OnUpdateAlwaysEnabled)
    ON_UPDATE_COMMAND_UI(kCmdRedo, OnUpdateAlwaysEnabled)
    ON_COMMAND(kCmdCopy, OnEditCopy)
    ON_COMMAND(kCmdCut, OnEditCut)
    ON_COMMAND(kCmdPaste, OnEditPaste)
    ON_COMMAND(kCmdDelete, OnEditCut)
    ON_COMMAND(ID_OBJECT_TO_FRONT, OnToFront)
    ON_COMMAND(ID_OBJECT_TO_BACK, OnToBack)
    ON_COMMAND(ID_BACKGROUND_LOAD, OnLoadBackground)
    ON_COMMAND(ID_BACKGROUND_ADJUST, OnAdjustBackground)
    ON_COMMAND(ID_PICTURE_ADJUST, OnAdjustPicture)
    ON_COMMAND(ID_BACKGROUND_DELETE, OnDeleteBackground)
    ON_COMMAND(ID_LABEL_SETUP, OnLabelSetup)
    ON_COMMAND(ID_OBJECT_SETTINGS, OnSettings)
    ON_COMMAND(ID_OBJECT_POSITION, OnPosition)
    ON_COMMAND(ID_SERIAL_PRINT, OnSerialPrint)
    ON_COMMAND(ID_HELP_CONTENTS, OnHelpContents)
    ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
END_MESSAGE_MAP()

CPlakdorView::CPlakdorView() : m_setup(std::make_unique<CLabelSetupDlg>()) { m_template = m_setup->CurrentTemplate(); }

CPlakdorView::~CPlakdorView() { FreeImage(); }

void CPlakdorView::SetToolboxFactory(ToolboxFactory factory) { g_toolboxFactory = factory; }
void CPlakdorView::SetMessageSink(MessageSink sink) { g_messageSink = sink; }

void CPlakdorView::Message(const char* text)
{
    if (g_messageSink)
        g_messageSink(text);
    else
        AfxMessageBox(text);
}

// The cast is unchecked, so this view must only be paired with a CPlakdorDoc. Null while no
// document is attached, which the handlers test for.
CPlakdorDoc* CPlakdorView::GetDocument() const { return static_cast<CPlakdorDoc*>(m_pDocument); }

CLabelPage* CPlakdorView::ActivePart() const { return GetDocument() ? GetDocument()->ActivePart() : nullptr; }

// The window is what this view shows and destroys, the interface is what it trades properties
// with. The document is told of the interface too, so OnDestroy has to take it back.
void CPlakdorView::SetToolbox(CWnd* window, ILabelToolbox* toolbox)
{
    m_toolboxWnd = window;
    m_toolbox = toolbox;
    if (CPlakdorDoc* doc = GetDocument())
        doc->SetToolbox(toolbox);
}

BOOL CPlakdorView::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= WS_CLIPCHILDREN;
    return CView::PreCreateWindow(cs);
}

int CPlakdorView::OnCreate(LPCREATESTRUCT lpcs) { return CView::OnCreate(lpcs); }

void CPlakdorView::OnDestroy()
{
    // The document lets go of the toolbox before the toolbox window is destroyed, so it is not
    // left with a pointer to something that has gone.
    if (CPlakdorDoc* doc = GetDocument()) {
        doc->SetToolbox(nullptr);
        doc->ViewGoing(this);
    }
    if (m_toolboxWnd && m_toolboxWnd->m_hWnd)
        m_toolboxWnd->DestroyWindow();
    m_toolboxWnd = nullptr;
    m_toolbox = nullptr;
    CView::OnDestroy();
}

void CPlakdorView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    if (CFrameWnd* frame = GetParentFrame())
        frame->RecalcLayout();
    // In a single document frame MFC calls OnInitialUpdate again for each document opened. The
    // toolbox is made only the first time; later calls just hand it to the document.
    if (!m_toolboxMade) {
        m_toolboxMade = true;
        // Posted, not shown here, so the message box opens only after the initial update has
        // finished.
        if (m_setup->FileState() == TemplateFileState::kUnreadable)
            PostMessage(kMsgTemplateFileDamaged);
        ILabelToolbox* toolbox = nullptr;
        CWnd* wnd = g_toolboxFactory ? g_toolboxFactory(this, &toolbox) : nullptr;
        if (wnd)
            wnd->ShowWindow(SW_SHOW);
        SetToolbox(wnd, toolbox);
    } else if (CPlakdorDoc* doc = GetDocument()) {
        doc->SetToolbox(m_toolbox);
    }
    Redraw();
}

void CPlakdorView::OnUpdate(CView*, LPARAM, CObject*) { Redraw(); }

// Uses the same factor as the mapping in DrawScreen, so that a click meets the model where the
// user sees it. The two must change together.
CPoint CPlakdorView::ToModel(CPoint pixel) const { return CPoint(pixel.x * kUnitsPerPixel, pixel.y * kUnitsPerPixel); }

// Invalidating alone only copies the existing image again; the flag is what makes DrawScreen
// rebuild it. The window check allows calls while there is no window.
void CPlakdorView::Redraw()
{
    m_redraw = true;
    if (m_hWnd)
        Invalidate(FALSE);
}

// A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first, then
// the DC goes and the bitmap last. With nothing created yet this does nothing.
void CPlakdorView::FreeImage()
{
    if (m_memDC.m_hDC) {
        if (m_oldBitmap)
            ::SelectObject(m_memDC.m_hDC, m_oldBitmap);
        m_memDC.DeleteDC();
    }
    m_oldBitmap = nullptr;
    m_bitmap.DeleteObject();
}

// ---- drawing ---------------------------------------------------------------------------------
void CPlakdorView::OnDraw(CDC* pDC)
{
    // A message box opened while drawing runs its own message loop, which can paint this view
    // again. The flag makes that nested call return at once.
    if (m_drawing)
        return;
    m_drawing = true;
    if (pDC->IsPrinting())
        PrintSheet(pDC);
    else
        DrawScreen(pDC);
    m_drawing = false;
}

void CPlakdorView::DrawScreen(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    // A client area without width or height still counts as one pixel, since the bitmap and the
    // mapping need sides above zero.
    const int w = std::max(1, client.Width()), h = std::max(1, client.Height());
    // When either creation below fails, no DC is left, so the next paint tries again.
    if (m_recreateBitmap || !m_memDC.m_hDC) {
        FreeImage();
        if (!m_bitmap.CreateCompatibleBitmap(pDC, w, h)) {
            Message("Bitmap in view");
            return;
        }
        if (!m_memDC.CreateCompatibleDC(pDC)) {
            m_bitmap.DeleteObject();
            Message("DC in view");
            return;
        }
        m_oldBitmap = ::SelectObject(m_memDC.m_hDC, m_bitmap.m_hObject);
        m_imageSize = CSize(w, h);
        m_recreateBitmap = false;
        // The new bitmap has no picture yet, so the drawing step below must not be skipped.
        m_redraw = true;
    }
    if (m_redraw) {
        // The saved state brings back pixel units after drawing. BitBlt reads its source in the
        // DC's own units and would copy the wrong area with the model mapping still set.
        int saved = m_memDC.SaveDC();
        m_memDC.SetMapMode(MM_ANISOTROPIC);
        m_memDC.SetWindowExt(kUnitsPerPixel * w, kUnitsPerPixel * h);
        m_memDC.SetViewportExt(w, h);
        m_memDC.FillSolidRect(0, 0, kUnitsPerPixel * w, kUnitsPerPixel * h, kBackdrop);
        // Starts at model 100, which is dialog position 0 (0 * 2 + 100), and is 2400 units of 0.05
        // mm, or 120 mm, a side. Its centre, 1300, is where CreateInMiddle places objects.
        CRect square(100, 100, 2500, 2500);
        m_memDC.FillSolidRect(&square, RGB(255, 255, 255));
        m_memDC.DrawEdge(&square, BDR_SUNKENOUTER, BF_RECT);
        m_memDC.SetBkMode(TRANSPARENT);
        if (CPlakdorDoc* doc = GetDocument())
            doc->GetController(this)->Draw(&m_memDC);
        m_memDC.RestoreDC(saved);
    }
    pDC->BitBlt(0, 0, m_imageSize.cx, m_imageSize.cy, &m_memDC, 0, 0, SRCCOPY);
    // Drawn on the window and not into the stored image, so copying the image again is enough to
    // wipe the cursor away.
    DrawSoftCursor(pDC);
    m_redraw = false;
}

// Puts a 16 by 16 pixel cursor around the mouse point. SRCAND leaves the picture as it is under
// white cursor pixels and darkens it under black ones.
void CPlakdorView::DrawSoftCursor(CDC* pDC)
{
    if (m_cursorIndex == kCursorNone)
        return;
    static const UINT kBitmaps[] = {IDB_CURSOR_MOVE, IDB_CURSOR_1, IDB_CURSOR_2, IDB_CURSOR_3, IDB_CURSOR_4};
    UINT id = m_cursorIndex >= 0 && m_cursorIndex <= 4 ? kBitmaps[m_cursorIndex] : IDB_CURSOR_NONE;
    HBITMAP bmp = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    if (!bmp)
        return;
    BITMAP info{};
    ::GetObject(bmp, sizeof info, &info);
    HDC src = ::CreateCompatibleDC(pDC->m_hDC);
    HGDIOBJ old = ::SelectObject(src, bmp);
    ::StretchBlt(pDC->m_hDC, m_mousePixel.x - 8, m_mousePixel.y - 8, 16, 16, src, 0, 0, info.bmWidth, info.bmHeight,
                 SRCAND);
    ::SelectObject(src, old);
    ::DeleteDC(src);
    ::DeleteObject(bmp);
}

// ---- printing --------------------------------------------------------------------------------
void CPlakdorView::PrintSheet(CDC* pDC)
{
    CPlakdorDoc* doc = GetDocument();
    if (!doc)
        return;
    // Fetched again for each page, so printing follows the setup's present record and not the copy
    // taken when its dialog was last closed with OK.
    m_template = m_setup->CurrentTemplate();
    // A preview draws at screen scale into a bitmap with the printer as attribute DC: there
    // one image row is below a pixel, so each band goes over whole.
    const bool preview = pDC->m_hAttribDC && pDC->m_hAttribDC != pDC->m_hDC;
    CDocSheetSource source(doc);
    switch (PrintLabelSheet(pDC, m_template, source, !preview)) {
    case SheetResult::kNoDC:
        Message("DC in printing");
        break;
    case SheetResult::kNoBand:
        Message("Error");
        break;
    default:
        break;
    }
}

BOOL CPlakdorView::OnPreparePrinting(CPrintInfo* pInfo)
{
    // Each serial copy is one page, and a count of zero or less still gives one. It is set before
    // DoPreparePrinting so that the print dialog already knows the range.
    pInfo->SetMaxPage(UINT(std::max(1, m_serialCopies)));
    return DoPreparePrinting(pInfo);
}

void CPlakdorView::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    // Must come before CView::OnPrint, which calls OnDraw and so PrintSheet. Pages count from 1
    // and serial numbers from 0: page 3 prints serial index 2.
    if (CPlakdorDoc* doc = GetDocument()) {
        doc->SetSerialIndex(int(pInfo->m_nCurPage) - 1);
        doc->ActivePart()->SetPrinting(1);
    }
    // Gives the preview units of 0.1 mm, with y pointing up, before the page is drawn.
    if (pInfo->m_bPreview)
        pDC->SetMapMode(MM_LOMETRIC);
    CView::OnPrint(pDC, pInfo);
    Invalidate(FALSE);
}

void CPlakdorView::OnEndPrinting(CDC* pDC, CPrintInfo* pInfo)
{
    // OnPrint marks only the part active at that time; here the mark is taken off all parts,
    // whichever is active now.
    if (CPlakdorDoc* doc = GetDocument())
        for (int i = 0; i < CPlakdorDoc::kPartCount; ++i)
            doc->Part(i)->SetPrinting(0);
    CView::OnEndPrinting(pDC, pInfo);
    Redraw();
}

// ---- input -----------------------------------------------------------------------------------
void CPlakdorView::OnLButtonDown(UINT flags, CPoint point)
{
    // When the focus was elsewhere, this runs OnSetFocus at once, so the controller has this view
    // before it gets the mouse press.
    SetFocus();
    m_mousePixel = point;
    m_mousePoint = ToModel(point);
    if (CPlakdorDoc* doc = GetDocument())
        doc->GetController(this)->MouseDown(flags, m_mousePoint.x, m_mousePoint.y);
    Redraw();
}

void CPlakdorView::OnMouseMove(UINT flags, CPoint point)
{
    // The old area is repainted to wipe the soft cursor, the new one to show it. The margin of 20
    // pixels covers the 8 that the cursor reaches to each side.
    CRect old(m_mousePixel.x - 20, m_mousePixel.y - 20, m_mousePixel.x + 20, m_mousePixel.y + 20);
    CRect now(point.x - 20, point.y - 20, point.x + 20, point.y + 20);
    InvalidateRect(&old, FALSE);
    InvalidateRect(&now, FALSE);
    m_mousePixel = point;
    m_mousePoint = ToModel(point);
    CPlakdorDoc* doc = GetDocument();
    if (!doc)
        return;
    doc->GetController(this)->MouseMove(flags, m_mousePoint.x, m_mousePoint.y);
    // While dragging, the model may change and the image is rebuilt. Otherwise only the cursor
    // shape is looked up; the paint requested above comes later and already uses it.
    if (flags & MK_LBUTTON)
        Redraw();
    else
        m_cursorIndex = doc->ActivePart()->CursorCode(m_mousePoint);
}

void CPlakdorView::OnLButtonUp(UINT flags, CPoint point)
{
    m_mousePixel = point;
    m_mousePoint = ToModel(point);
    if (CPlakdorDoc* doc = GetDocument()) {
        doc->GetController(this)->MouseUp(flags, m_mousePoint.x, m_mousePoint.y);
        // Follows MouseUp, so the toolbox shows the properties as the release left them.
        if (m_toolbox)
            m_toolbox->ShowProps(doc->ActivePart()->props);
    }
    Redraw();
}

void CPlakdorView::OnLButtonDblClk(UINT, CPoint) { OnSettings(); }

void CPlakdorView::OnRButtonDown(UINT flags, CPoint point)
{
    CView::OnRButtonDown(flags, point);
    // Hides the soft cursor for the context menu; the next mouse move without the left button
    // picks a shape again.
    m_cursorIndex = kCursorNone;
}

void CPlakdorView::OnRButtonUp(UINT flags, CPoint point)
{
    // The default handling of this message sends WM_CONTEXTMENU, so the menu may have been open
    // and closed when this returns. Moves since the button went down can have set a shape, so it
    // is cleared once more.
    CView::OnRButtonUp(flags, point);
    m_cursorIndex = kCursorNone;
}

void CPlakdorView::OnKillFocus(CWnd* pNewWnd)
{
    CView::OnKillFocus(pNewWnd);
    m_cursorIndex = kCursorNone;
}

void CPlakdorView::OnCaptureChanged(CWnd* pWnd)
{
    CView::OnCaptureChanged(pWnd);
    m_cursorIndex = kCursorNone;
}

BOOL CPlakdorView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest != HTCLIENT)
        m_cursorIndex = kCursorNone;
    return CView::OnSetCursor(pWnd, nHitTest, message);
}

void CPlakdorView::OnContextMenu(CWnd*, CPoint point)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_POPUP_VIEW))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    if (point.x == -1 && point.y == -1) {  // from the keyboard: at the mouse point
        point = m_mousePixel;
        ClientToScreen(&point);
    }
    // With the frame as owner, the menu's commands take MFC's usual route and their update
    // handlers enable or grey the items.
    CWnd* owner = GetParentFrame() ? static_cast<CWnd*>(GetParentFrame()) : this;
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, owner);
}

void CPlakdorView::OnKeyDown(UINT nChar, UINT, UINT)
{
    if (CPlakdorDoc* doc = GetDocument())
        doc->GetController(this)->Key(nChar);
    Redraw();
}

void CPlakdorView::OnChar(UINT, UINT, UINT)
{
    if (CPlakdorDoc* doc = GetDocument())
        doc->GetController(this)->Char();
    Redraw();
}

void CPlakdorView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    // The bitmap is only marked here and made again at the next paint, so a run of size messages
    // does not create one bitmap each.
    m_recreateBitmap = true;
    Redraw();
}

// Reports the background as erased. DrawScreen covers the whole client area anyway, and erasing
// first would only flicker.
BOOL CPlakdorView::OnEraseBkgnd(CDC*) { return TRUE; }

void CPlakdorView::OnSetFocus(CWnd* pOldWnd)
{
    CView::OnSetFocus(pOldWnd);
    // Points the document's controller at the view that now has the focus.
    if (CPlakdorDoc* doc = GetDocument())
        doc->Controller().SetView(this);
    Redraw();
}

LRESULT CPlakdorView::OnTemplateFileDamaged(WPARAM, LPARAM)
{
    CString text;
    text.Format("The label templates in\n%s\ncould not be read: the file is damaged.\n\n"
                "The file is left as it is; the label editor starts without templates.",
                m_setup->FilePath().GetString());
    Message(text);
    return 0;
}

LRESULT CPlakdorView::OnLabelRepaint(WPARAM, LPARAM)
{
    Redraw();
    return 0;
}

// ---- commands --------------------------------------------------------------------------------
void CPlakdorView::OnToolbox()
{
    if (m_toolboxWnd && m_toolboxWnd->m_hWnd)
        m_toolboxWnd->ShowWindow(SW_SHOW);
}

// Enabled without asking whether there is anything to undo or redo. The message map has no command
// handler for the two, so the commands themselves travel on past this view.
void CPlakdorView::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// Common path of the edit commands, which differ only in the controller method they pass. Without
// a document nothing is run.
void CPlakdorView::RunEdit(void (CEditController::*edit)())
{
    if (CEditController* ctl = Controller())
        (ctl->*edit)();
    Redraw();
}

void CPlakdorView::OnEditCopy() { RunEdit(&CEditController::Copy); }
// Also serves the delete command, which is mapped to this handler.
void CPlakdorView::OnEditCut() { RunEdit(&CEditController::Cut); }
void CPlakdorView::OnEditPaste() { RunEdit(&CEditController::Paste); }
void CPlakdorView::OnToFront() { RunEdit(&CEditController::ToFront); }
void CPlakdorView::OnToBack() { RunEdit(&CEditController::ToBack); }

CEditController* CPlakdorView::Controller()
{
    CPlakdorDoc* doc = GetDocument();
    return doc ? doc->GetController(this) : nullptr;
}

void CPlakdorView::OnLoadBackground()
{
    // Controller() is null without a document; this check is what lets the code below use ctl
    // untested.
    if (!GetDocument())
        return;
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kPictureFileFilter, this);
    if (dlg.DoModal() != IDOK)
        return;
    CEditController* ctl = Controller();
    // Tested after the dialog, so the flag counts as it stands when the background would change.
    // OnDeleteBackground keeps the same rule.
    if (ctl->replay)
        return;
    CObjectProps props = ctl->Props();
    if (m_toolbox)
        m_toolbox->CurrentProps(props);
    props.tool = 5;
    props.text = dlg.GetPathName();
    // A negative kind means an extension that is not recognised; the kind already in the
    // properties then stays.
    if (const int kind = PictureKindOfExtension(dlg.GetFileExt()); kind >= 0)
        props.pictureKind = kind;
    // Not deleted here, so SetBackground has to take over the object.
    auto* picture = new CPictureObject;
    picture->props = props;
    ctl->SetBackground(picture);
    Redraw();
}

void CPlakdorView::OnAdjustBackground()
{
    CLabelPage* part = ActivePart();
    CPictureObject* bg = part ? part->Background() : nullptr;
    if (!bg)
        return;
    // The dialog edits its own m_props, and the background gets them only on OK.
    CBitmapAdjustDlg dlg(bg->props, nullptr, nullptr, this);
    if (dlg.DoModal() == IDOK)
        bg->SetProps(dlg.m_props);
    Redraw();
}

void CPlakdorView::OnAdjustPicture()
{
    CEditController* ctl = Controller();
    if (!ctl)
        return;
    // Starts from the controller's properties and not from a selected object. On OK the result
    // goes both to the toolbox and to the controller, so the two stay in step.
    CObjectProps props = ctl->Props();
    if (m_toolbox)
        m_toolbox->CurrentProps(props);
    CBitmapAdjustDlg dlg(props, nullptr, nullptr, this);
    if (dlg.DoModal() != IDOK)
        return;
    if (m_toolbox)
        m_toolbox->ShowProps(dlg.m_props);
    ctl->ApplyProps(dlg.m_props);
    Redraw();
}

void CPlakdorView::OnDeleteBackground()
{
    CEditController* ctl = Controller();
    if (!ctl)
        return;
    if (!ctl->replay)
        ctl->SetBackground(nullptr);
    Redraw();
}

void CPlakdorView::OnLabelSetup()
{
    // The dialog object was made in the view's constructor, without a parent. DoModal reads this
    // member, so it has to be set first.
    m_setup->m_pParentWnd = this;
    if (m_setup->DoModal() == IDOK)
        m_template = m_setup->CurrentTemplate();
    Redraw();
}

namespace {

// An object's settings dialog on a copy of its properties; OK gives them to the object.
template <class Dialog>
void EditSettings(CLabelObject* o, CWnd* view)
{
    // A dialog type used here must accept these four arguments and hold the edited properties in
    // m_props.
    Dialog dlg(o->props, view, o, view);
    if (dlg.DoModal() == IDOK)
        o->SetProps(dlg.m_props);
}

}  // namespace

void CPlakdorView::OnSettings()
{
    CLabelPage* part = ActivePart();
    CLabelObject* o = part ? part->SelectedObject() : nullptr;
    if (!o)
        return;
    // Other object types have no settings dialog, and nothing is redrawn for them.
    switch (o->TypeId()) {
    case kTypeTextEffect: EditSettings<CTextEffectsDlg>(o, this); break;
    case kTypePicture: EditSettings<CBitmapAdjustDlg>(o, this); break;
    case kTypeSerial: EditSettings<CSerialNumberDlg>(o, this); break;
    default: return;
    }
    Redraw();
}

void CPlakdorView::OnPosition()
{
    CLabelPage* part = ActivePart();
    CLabelObject* o = part ? part->SelectedObject() : nullptr;
    if (!o)
        return;
    CPositionDlg dlg(o, this, this);
    if (dlg.DoModal() == IDOK) {
        // The rectangle is set first, so that FitProportions works on the new size and its result
        // is not overwritten.
        o->SetRect(dlg.m_rect);
        if (dlg.m_keep)
            o->FitProportions();
    }
    Redraw();
}

void CPlakdorView::OnSerialPrint()
{
    // Reset before the dialog, so that cancelling leaves one copy and a later ordinary print does
    // not repeat an earlier series.
    m_serialCopies = 1;
    CSerialPrintDlg dlg(this);
    dlg.m_copies = 1;
    if (dlg.DoModal() != IDOK)
        return;
    m_serialCopies = dlg.m_copies;
    // Sent, not posted, so it runs the print command at once, and OnPreparePrinting reads the
    // count just stored. With 5 copies it prints pages 1 to 5, serial indexes 0 to 4.
    if (m_serialCopies > 0)
        SendMessage(WM_COMMAND, ID_FILE_PRINT);
}

void CPlakdorView::OnHelpContents()
{
    // The suite's help file in its install folder (no separator is put in); failure is silent.
    const CString path = PlakdorReadInstallDir() + "Sonvix.chm";
    ::ShellExecuteA(m_hWnd, "open", path, nullptr, nullptr, SW_SHOW);
}

// Creates an object by playing a mouse drag to the controller, so it takes the same path as one
// drawn by hand. The points are already in model units and do not go through ToModel.
void CPlakdorView::CreateInMiddle(bool picture)
{
    CPlakdorDoc* doc = GetDocument();
    if (!doc)
        return;
    CEditController* ctl = doc->GetController(this);
    CObjectProps props = ctl->Props();
    if (m_toolbox)
        m_toolbox->CurrentProps(props);
    double rd = props.radius;
    int r = std::isfinite(rd) ? int(std::clamp(rd, -30000.0, 30000.0)) : 0;  // NaN/inf from a file: 0
    // With a radius of 400 the drag runs from 900 to 1700 in both directions, 800 units or 40 mm a
    // side around the centre.
    ctl->MouseDown(MK_LBUTTON, 1300 - r, 1300 - r);
    ctl->MouseMove(MK_LBUTTON, 1300 + r, 1300 + r);
    ctl->MouseUp(0, 1300 + r, 1300 + r);
    // The fit comes after the release and acts on whatever object is selected then.
    if (picture)
        if (CLabelObject* o = doc->ActivePart()->SelectedObject())
            o->FitProportions();
    Redraw();
}
