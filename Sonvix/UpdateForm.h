// The "Update" task page: the installed version and language, the choice to look for
// updates at every start, and the button that runs the check now.
#pragma once
#include "KWFButton.h"
#include "KWFLabel.h"
#include "KWFSkinButton.h"
#include "SonvixForms.h"
#include "VixFormView.h"

class CUpdateForm : public CVixFormView {
    DECLARE_DYNAMIC(CUpdateForm)
public:
    enum { IDD = IDD_UPDATE_FORM };
    CUpdateForm() : CVixFormView(IDD) {}

    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

protected:
    CKWFLabel m_labelVersion;
    CKWFLabel m_labelSecurity;
    CKWFButton m_checkAtStart;
    CKWFSkinButton m_updateButton;

    afx_msg void OnUpdate();
    DECLARE_MESSAGE_MAP()
};
