// Views and helpers of the splitter and tasks pane tests: a view holding a tasks pane built as
// the main program builds it, plain colour views, the profile read and written by Wine's reg.
#pragma once

#include <afxwin.h>

#include <ostream>
#include <string>
#include <vector>

#include "KWFSplitterWnd.h"
#include "KWFTasksPane.h"

namespace splittest {

// The program's key of the test application (set by SetUpProfile).
std::string ProfileKey();
void SetUpProfile();
// Runs Wine's reg.exe with the arguments; its output, and whether it ended with 0.
bool RunReg(const std::string& args, std::string* out = nullptr);
bool SetValue(const std::string& name, const std::string& value);
// The value of "SplitterWnd\<name>" as reg.exe reports it, "" when there is none.
std::string QueryValue(const std::string& name);
void DeleteSection();

// The pane's rectangle in the client coordinates of the window `in`.
CRect RectIn(HWND wnd, HWND in);

}  // namespace splittest

// Plain views filled with one colour each.
class CFillView : public CView {
    DECLARE_DYNAMIC(CFillView)
public:
    explicit CFillView(COLORREF clr = RGB(255, 255, 255)) : m_clr(clr) {}
    void OnDraw(CDC* pDC) override;
    COLORREF m_clr;
};
class CTitleView : public CFillView {
    DECLARE_DYNCREATE(CTitleView)
public:
    CTitleView() : CFillView(RGB(40, 60, 120)) {}
};
class CPageA : public CFillView {
    DECLARE_DYNCREATE(CPageA)
public:
    CPageA() : CFillView(RGB(200, 80, 80)) {}
};
class CPageB : public CFillView {
    DECLARE_DYNCREATE(CPageB)
public:
    CPageB() : CFillView(RGB(80, 200, 80)) {}
};
class CPageC : public CFillView {
    DECLARE_DYNCREATE(CPageC)
public:
    CPageC() : CFillView(RGB(80, 80, 200)) {}
};

// The left pane of the main window: a tasks pane in four groups that fills the view. Task
// commands are the name ids; 2079 has no handler, 2084's update disables it.
class CTasksView : public CView {
    DECLARE_DYNCREATE(CTasksView)
public:
    void OnDraw(CDC*) override {}
    CKWFTasksPane m_pane;
    std::vector<UINT> m_commands;
    // (group, task) of each name id, as added.
    struct Entry {
        UINT id;
        int group, task;
    };
    std::vector<Entry> m_entries;
    bool Find(UINT id, int& group, int& task) const;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTask(UINT nID);
    afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

// The main window's panes: the outer splitter (flat, save on destroy, level 0, narrow bar)
// stacked with the title view, a nested side-by-side splitter with the tasks view, pages
// added to the nested splitter's second pane; locked outer bar; state loaded from the profile.
class CSplitFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CSplitFrame)
public:
    ~CSplitFrame() override;
    CKWFSplitterWnd* m_pOuter = nullptr;
    CKWFSplitterWnd* m_pNested = nullptr;
    CTasksView* m_pTasks = nullptr;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

    // A frame of 800 x 600 client pixels at (40, 40), shown.
    static CSplitFrame* Make();
};

// Rectangles in test messages.
inline void PrintTo(const CRect& r, std::ostream* os)
{
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
