// The "Medium löschen" task page: the user picks a drive, a quick or full erase and whether to
// eject afterwards, and starts; the erasing runs as a TaskBurnCreatedTree in a modeless
// progress dialog. A separate button ejects the chosen drive's disc at once.
#pragma once

#include "DiscJob.h"
#include "KWFDriveCombo.h"
#include "KWFLabel.h"
#include "KWFSkinButton.h"
#include "KWFTextProgressCtrl.h"
#include "SonvixForms.h"
#include "VixFormView.h"

class CKWFTaskProgressDialog;
class TaskBurnCreatedTree;

class CBlankDiscForm : public CVixFormView, public VAVWriterEvents {
    DECLARE_DYNAMIC(CBlankDiscForm)
public:
    enum { IDD = IDD_BLANKDISC_FORM };

    CBlankDiscForm();
    ~CBlankDiscForm() override;

    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // VAVWriterEvents: erasing is possible while the chooser lists a drive.
    void OnWritersChanged(int what) override;

protected:
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void ResetForm();
    void EnableControls(bool enable);
    // The chosen drive's address; false when none is chosen.
    bool SelectedDrive(OptavoDeviceAddress* address) const;

    afx_msg void OnEject();
    afx_msg void OnStart();
    afx_msg LRESULT OnStopErase(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProgressClosed(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CKWFPhyDriveDoc m_doc;
    int m_nMethod = 0;  // 0 quick, 1 full
    BOOL m_bEjectAfter = TRUE;
    CKWFSkinButton m_eject, m_start;
    CKWFLabel m_drivesLabel, m_methodLabel;
    CKWFTextProgressCtrl m_progress;
    CKWFTaskProgressDialog* m_pProgress = nullptr;
    TaskBurnCreatedTree* m_pTask = nullptr;  // owned by the dialog's task manager
};
