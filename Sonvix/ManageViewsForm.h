// The "Ansicht" task page: which tasks the tasks pane shows (a check box per task) and the
// task the program starts with. Stored by "Übernehmen" (the pane is rebuilt at once) and
// when the page is left (the pane changes at its next rebuild).
#pragma once
#include "KWFLabel.h"
#include "KWFSkinButton.h"
#include "SonvixForms.h"
#include "VixFormView.h"
#include "XListCtrl.h"

class CManageViewsForm : public CVixFormView {
    DECLARE_DYNAMIC(CManageViewsForm)
public:
    enum { IDD = IDD_MANAGE_VIEWS_FORM };
    CManageViewsForm() : CVixFormView(IDD) {}

    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

    bool IsChanged() const { return m_bChanged; }
    CXListCtrl& List() { return m_list; }

protected:
    void ShowStoredState();
    void Save();
    void SetChanged(bool changed);
    void SelectStartEntry(int itemData);

    CKWFLabel m_labelMenu;
    CKWFLabel m_labelStart;
    CXListCtrl m_list;
    CKWFSkinButton m_defaultsButton;
    CKWFSkinButton m_undoButton;
    CKWFSkinButton m_applyButton;
    bool m_bChanged = false;

    afx_msg void OnDefaults();
    afx_msg void OnUndo();
    afx_msg void OnApply();
    afx_msg void OnStartChanged();
    afx_msg LRESULT OnCheckboxClicked(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
