// The label editor's view: the active part of the document at four model units per pixel on
// a grey backdrop, mouse and keys to the edit controller, the commands that act on the active
// part, and printing of whole sheets through the label templates (serial copies included).
#pragma once

#include <afxwin.h>

#include "LabelPrint.h"
#include "LabelSetup.h"

#include <memory>

class CPlakdorDoc;
class CEditController;
class CLabelPage;
class ILabelToolbox;

class CPlakdorView : public CView {
    DECLARE_DYNCREATE(CPlakdorView)
public:
    CPlakdorView();
    ~CPlakdorView() override;

    CPlakdorDoc* GetDocument() const;

    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    // The document changed (undo, redo, another part shown, a file opened): the image is
    // drawn anew, not the last one copied.
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;

    // The toolbox window (dialog 158) is made by the application: this hook creates it
    // modeless with the view as parent the first time the view is set up. The toolbox
    // interface is what the parts use to show and take properties.
    using ToolboxFactory = CWnd* (*)(CPlakdorView* view, ILabelToolbox** toolbox);
    static void SetToolboxFactory(ToolboxFactory factory);
    void SetToolbox(CWnd* window, ILabelToolbox* toolbox);
    CWnd* ToolboxWindow() const { return m_toolboxWnd; }

    // Objects made in the middle of the part (text effects and pictures from the toolbox).
    void CreateInMiddle(bool picture);

    CLabelSetupDlg& LabelSetup() { return *m_setup; }
    const CLabelTemplate& Template() const { return m_template; }
    int SerialCopies() const { return m_serialCopies; }
    void SetSerialCopies(int n) { m_serialCopies = n; }
    int CursorIndex() const { return m_cursorIndex; }
    // Client pixel to model point (four model units per pixel).
    CPoint ToModel(CPoint pixel) const;
    // Marks the image for redrawing and repaints.
    void Redraw();

    // Sink for the message boxes of the view ("Bitmap in view", ...): tests collect them.
    using MessageSink = void (*)(const char* text);
    static void SetMessageSink(MessageSink sink);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    // Tells the user once the view is up that the template file could not be read.
    afx_msg LRESULT OnTemplateFileDamaged(WPARAM, LPARAM);
    afx_msg LRESULT OnLabelRepaint(WPARAM, LPARAM);

    afx_msg void OnToolbox();
    afx_msg void OnUpdateAlwaysEnabled(CCmdUI* pCmdUI);
    // The document's controller pointed at this view, or nullptr without a document.
    CEditController* Controller();
    // Runs an edit of the controller on the document, then redraws.
    void RunEdit(void (CEditController::*edit)());
    afx_msg void OnEditCopy();
    afx_msg void OnEditCut();
    afx_msg void OnEditPaste();
    afx_msg void OnToFront();
    afx_msg void OnToBack();
    afx_msg void OnLoadBackground();
    afx_msg void OnAdjustBackground();
    afx_msg void OnAdjustPicture();
    afx_msg void OnDeleteBackground();
    afx_msg void OnLabelSetup();
    afx_msg void OnSettings();
    afx_msg void OnPosition();
    afx_msg void OnSerialPrint();
    afx_msg void OnHelpContents();
    DECLARE_MESSAGE_MAP()

    void DrawScreen(CDC* pDC);
    void PrintSheet(CDC* pDC);
    void DrawSoftCursor(CDC* pDC);
    void FreeImage();
    static void Message(const char* text);
    CLabelPage* ActivePart() const;

    std::unique_ptr<CLabelSetupDlg> m_setup;
    CLabelTemplate m_template;
    CDC m_memDC;
    CBitmap m_bitmap;
    HGDIOBJ m_oldBitmap = nullptr;
    CSize m_imageSize{0, 0};
    int m_serialCopies = 1;
    bool m_recreateBitmap = true;
    bool m_redraw = true;
    bool m_drawing = false;
    int m_cursorIndex = 5;
    CPoint m_mousePoint{0, 0};  // model units
    CPoint m_mousePixel{0, 0};
    CWnd* m_toolboxWnd = nullptr;
    ILabelToolbox* m_toolbox = nullptr;
    bool m_toolboxMade = false;
};
