// The left pane of the main window: the tasks pane with the program's tasks in four groups,
// the visualisation window under it, the switch between task pages and the task actions.
#pragma once
#include <afxwin.h>

#include "KWFSplitterWnd.h"
#include "KWFTasksPane.h"
#include "ProjectTypeTable.h"

class CDSLibHttpRadio2;

class CTasksPaneView : public CView {
    DECLARE_DYNCREATE(CTasksPaneView)
public:
    CTasksPaneView();
    ~CTasksPaneView() override;

    void OnDraw(CDC*) override {}

    // Builds the pane once; the task pages become views of pane 1 of the stack splitter.
    void CreateTasks(CKWFSplitterWnd* pStack, CCreateContext* pContext);
    // 1 without adding for a task without a name, E_FAIL when the group holds it, else 0.
    HRESULT AddTask(int nGroup, int nProjectType);
    bool IsTaskHidden(int nProjectType) const;
    void SetTaskHidden(int nProjectType, bool bHidden);
    // Refills the pane with the tasks that are not hidden.
    void RebuildTasks();
    // 0 when a page was shown, 1 for a task without a page, E_FAIL (traced) for an unknown one.
    HRESULT SetProjectType(int nProjectType);
    HRESULT SwitchToPreviousTask();
    // The task's record and its pane indices (-1 while not in the pane); null when unknown.
    const sonvix::TaskRecord* FindTask(int nProjectType, int* pPaneGroup = nullptr, int* pPaneTask = nullptr) const;
    CDSLibHttpRadio2* GetVisualisationSource() const;
    // The start task: the command line's (>= 0), else the profile's choice.
    void ActivateStartTask(int nCommandLineTask);

    CKWFTasksPane& GetPane() { return m_pane; }
    const sonvix::TaskTable& GetTable() const { return m_table; }
    int GetCurrentTask() const { return m_table.Current(); }
    CWnd* GetVisualisationWnd() const { return m_pVisualisation; }

    // The actions of the tasks without a page.
    void StartPlayer();
    void StartLabelEditor();
    void OpenHelp();
    void ShowOnlineSearch();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg void OnTaskCommand(UINT nID);
    DECLARE_MESSAGE_MAP()

    CKWFTasksPane m_pane;
    CWnd* m_pVisualisation = nullptr;
    sonvix::TaskTable m_table;
    CKWFSplitterWnd* m_pStack = nullptr;
    CCreateContext* m_pContext = nullptr;  // only while the tasks are created
    bool m_bStartTaskGiven = false;
};

// The tasks pane view while it exists (the burn page reaches it through this).
extern CTasksPaneView* g_pTasksPaneView;
