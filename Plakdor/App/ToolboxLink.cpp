// The toolbox as the view and the parts meet it: the parts' toolbox interface, the host that
// hands the toolbox's changes to the view's edit controller, and the factory the view calls
// when it is first set up. The factory hands out the toolbox object at once; its window is
// made once the main window is shown and painted (nothing else waiting in the queue), so the
// start does not wait for it. Until then the toolbox's record is its default one.
#include "ToolboxLink.h"

#include "PlakdorDoc.h"
#include "PlakdorView.h"
#include "ToolboxDlg.h"

namespace {

class CViewToolbox : public CToolboxDlg, public ILabelToolbox, public IToolboxHost {
public:
    explicit CViewToolbox(CPlakdorView* view) : m_view(view)
    {
        SetAutoDelete(true);
        SetLink(static_cast<ILabelToolbox*>(this));
    }

    // The parts' side.
    void ShowProps(const CObjectProps& props) override { CToolboxDlg::ShowProps(props); }
    bool CurrentProps(CObjectProps& props) override
    {
        if (m_hWnd)
            return CToolboxDlg::CurrentProps(props);
        props = Props();  // not made yet: the record it will show
        return true;
    }

    // The view's side.
    void ApplyProps(const CObjectProps& props) override
    {
        CPlakdorDoc* doc = m_view->GetDocument();
        if (CEditController* c = doc ? doc->GetController(m_view) : nullptr)
            c->ApplyProps(props);
        m_view->Redraw();
    }
    void DropSelection() override
    {
        CPlakdorDoc* doc = m_view->GetDocument();
        if (CLabelPage* part = doc ? doc->ActivePart() : nullptr)
            part->DropSelection();
    }
    void CreateInMiddle(bool picture) override { m_view->CreateInMiddle(picture); }

private:
    CPlakdorView* m_view;
};

// The toolbox waiting for its window (one view per program), with the view it belongs to.
CViewToolbox* g_pending = nullptr;
HWND g_pendingView = nullptr;
constexpr UINT_PTR kMakeTimer = 0x7B01;

// A timer fires only when no other message waits: the frame is shown and painted by then.
void CALLBACK MakePendingToolbox(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(hwnd, id);
    CViewToolbox* box = g_pending;
    g_pending = nullptr;
    g_pendingView = nullptr;
    CWnd* view = CWnd::FromHandlePermanent(hwnd);
    if (!box || !view)
        return;
    // Shown without taking the activation: the main window keeps the keyboard.
    box->Create(view, box, SW_SHOWNOACTIVATE);
}

CWnd* MakeToolbox(CPlakdorView* view, ILabelToolbox** toolbox)
{
    // A view going before the window came leaves its waiting toolbox behind: delete it.
    if (g_pending && !::IsWindow(g_pendingView))
        delete g_pending;
    auto* box = new CViewToolbox(view);
    g_pending = box;
    g_pendingView = view->GetSafeHwnd();
    if (!g_pendingView || !::SetTimer(g_pendingView, kMakeTimer, 0, MakePendingToolbox)) {
        // No window to wait on: made at once.
        g_pending = nullptr;
        if (!box->Create(view, box)) {
            delete box;
            return nullptr;
        }
    }
    if (toolbox)
        *toolbox = box;
    return box;
}

}  // namespace

void PlakdorInstallToolbox() { CPlakdorView::SetToolboxFactory(MakeToolbox); }
