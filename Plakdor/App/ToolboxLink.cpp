// The toolbox as the view and the parts meet it: the parts' toolbox interface, the host that
// hands the toolbox's changes to the view's edit controller, and the factory the view calls
// when it is first set up.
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
    bool CurrentProps(CObjectProps& props) override { return CToolboxDlg::CurrentProps(props); }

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

CWnd* MakeToolbox(CPlakdorView* view, ILabelToolbox** toolbox)
{
    auto* box = new CViewToolbox(view);
    if (!box->Create(view, box)) {
        delete box;
        return nullptr;
    }
    if (toolbox)
        *toolbox = box;
    return box;
}

}  // namespace

void PlakdorInstallToolbox() { CPlakdorView::SetToolboxFactory(MakeToolbox); }
