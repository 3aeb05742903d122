// The framework's tasks pane: the kit's pane with one highlighted task (the one whose page
// is shown), drawn with an edge, and the tasks-pane face colour of the visual manager.
#pragma once

#include <BCGKit.h>

class CKWFTasksPane : public CBCGTasksPane {
    DECLARE_DYNAMIC(CKWFTasksPane)
public:
    // Hands the kit's current face colours and face brush to the framework's visual manager,
    // which puts them back before it fills a tasks pane.
    CKWFTasksPane();
    ~CKWFTasksPane() override;

    // Highlights task nTask of group nGroup with the DrawEdge edge style nEdge; a group or
    // task that does not exist clears the highlight.
    void SetHighlightedTask(int nGroup, int nTask, UINT nEdge);
    int GetHighlightedGroup() const { return m_nHighlightedGroup; }
    int GetHighlightedTask() const { return m_nHighlightedTask; }

    // Runs the kit's update without disabling tasks that have no command handler.
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void OnEraseWorkArea(CDC* pDC, CRect rectWorkArea) override;

    int m_nHighlightedGroup;
    int m_nHighlightedTask;
    UINT m_nHighlightEdge;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()
};
