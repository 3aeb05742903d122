// Helpers of the label document's tests: a document with a real view window, a toolbox
// that records what it was shown, gestures through the edit controller, window counts.
#pragma once

#include "plakdor_test_util.h"

#include "EditController.h"
#include "ObjectRefs.h"
#include "PlakdorDoc.h"

#include <afxframe.h>

#include <memory>
#include <string>
#include <vector>

namespace plakdor_test {

// Gives tests a live label document that they drive by gestures. DocWindow builds a frame that
// stays hidden, a document and a view, hands over the toolbox and the message hooks, and sends
// presses, moves and releases through the edit controller; tests then read the active part, the
// toolbox's record or Messages(). That list is shared by the whole process, so a test clears it
// before it counts. The window counters walk the live windows of the thread to show growth.
class CTestLabelView : public CView {
public:
    void OnDraw(CDC*) override {}
};

struct TestToolbox : ILabelToolbox {
    int shown = 0;
    CObjectProps last;
    bool give = false;
    CObjectProps current;
    void ShowProps(const CObjectProps& p) override
    {
        ++shown;
        last = p;
    }
    bool CurrentProps(CObjectProps& p) override
    {
        if (give)
            p = current;
        // With give false the caller's p stays as it was.
        return give;
    }
};

inline std::vector<std::string>& Messages()
{
    static std::vector<std::string> m;
    return m;
}

inline void CollectMessage(const char* text) { Messages().push_back(text); }

inline int CollectBox(LPCSTR text, UINT, UINT)
{
    Messages().push_back(text ? text : "");
    return IDOK;
}

// A top-level window holding a view; the document knows the view.
struct DocWindow {
    CWnd frame;
    CTestLabelView* view = nullptr;
    std::unique_ptr<CPlakdorDoc> doc;
    TestToolbox toolbox;

    explicit DocWindow(bool newDocument = true)
    {
        SetLabelMessageSink(CollectMessage);
        AfxSetMessageBoxHook(CollectBox);
        frame.CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)::GetStockObject(WHITE_BRUSH)),
                       "Plakdor document", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, 700, 520, nullptr, nullptr);
        doc = std::make_unique<CPlakdorDoc>();
        // MFC deletes an auto-delete document when its last view is removed; doc is owned by the
        // unique_ptr here, so RemoveView would otherwise lead to a second delete.
        doc->m_bAutoDelete = FALSE;
        view = new CTestLabelView;
        view->Create(nullptr, "view", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 680, 480), &frame,
                     AFX_IDW_PANE_FIRST, nullptr);
        doc->AddView(view);
        doc->SetToolbox(&toolbox);
        if (newDocument)
            doc->OnNewDocument();
    }
    ~DocWindow()
    {
        if (view && view->m_hWnd) {
            // The document lets go of the view while the object still exists, since DestroyWindow
            // deletes it.
            doc->ViewGoing(view);
            doc->RemoveView(view);
            view->DestroyWindow();  // frees the view
        }
        // Done by hand because toolbox is declared after doc: plain member destruction would end
        // the toolbox first, while the document had been given its address.
        doc.reset();
        if (frame.m_hWnd)
            frame.DestroyWindow();
        PumpMessages();
    }
    CEditController& C() { return *doc->GetController(view); }
    CLabelPage& P() { return *doc->ActivePart(); }
    void Tool(int tool)
    {
        // Starts from the part's present properties so that only the tool differs.
        CObjectProps p = P().props;
        p.tool = tool;
        C().ApplyProps(p);
    }
    void Drag(int x0, int y0, int x1, int y1)
    {
        C().MouseDown(MK_LBUTTON, x0, y0);
        C().MouseMove(MK_LBUTTON, (x0 + x1) / 2, (y0 + y1) / 2);
        C().MouseMove(MK_LBUTTON, x1, y1);
        C().MouseUp(0, x1, y1);
    }
    // Both moves are still sent, at the press point, so a click is a drag of length zero.
    void Click(int x, int y) { Drag(x, y, x, y); }
    CLabelObject* Make(int tool, int x0, int y0, int x1, int y1)
    {
        Tool(tool);
        Drag(x0, y0, x1, y1);
        return P().SelectedObject();
    }
    void Undo() { doc->OnEditUndo(); }
    void Redo() { doc->OnEditRedo(); }
};

// Child windows of a window (rich text windows live in the view), and top-level windows of
// this thread.
inline int CountChildren(HWND w)
{
    int n = 0;
    // EnumChildWindows also visits children of children, so nested windows count too.
    EnumChildWindows(w, [](HWND, LPARAM p) { ++*reinterpret_cast<int*>(p); return TRUE; }, LPARAM(&n));
    return n;
}

inline int CountThreadWindows()
{
    int n = 0;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND h, LPARAM p) {
        *reinterpret_cast<int*>(p) += 1 + CountChildren(h);
        return TRUE;
    }, LPARAM(&n));
    return n;
}

inline CRect RectOf(const CLabelObject* o)
{
    CRect r;
    o->GetRect(r);
    return r;
}

} // namespace plakdor_test
