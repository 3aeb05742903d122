// The "Info über..." task page: logo, the program's web address, support contacts, the
// installed version and the legal notice.
#pragma once
#include "KWFButton.h"
#include "KWFLabel.h"
#include "KWFSkinButton.h"
#include "SonvixForms.h"
#include "VixFormView.h"

namespace sonvix {
// Web addresses of the link buttons 1004, 1005 and 1006.
constexpr const char* kAboutLinks[3] = {"http://www.example.org/", "http://partner.sonvix.example.com/",
                                        "http://www.sonvix.example.com/"};
} // namespace sonvix

class CAboutForm : public CVixFormView {
    DECLARE_DYNAMIC(CAboutForm)
public:
    enum { IDD = IDD_ABOUT_FORM };
    CAboutForm() : CVixFormView(IDD) {}

    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;

protected:
    void OpenText(int buttonId);

    CKWFStaticBmp m_logo;
    CKWFStaticBmp m_secondLogo;
    CKWFSkinButton m_links[3];
    CKWFLabel m_labelSupport;
    CKWFLabel m_labelProduct;
    CKWFLabel m_supportMail;
    CKWFLabel m_supportWeb;
    CKWFLabel m_supportHours;
    CKWFLabel m_versionLabel;

    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnLink1() { OpenText(IDC_ABOUT_LINK_1); }
    afx_msg void OnLink2() { OpenText(IDC_ABOUT_LINK_2); }
    afx_msg void OnLink3() { OpenText(IDC_ABOUT_LINK_3); }
    afx_msg void OnLogoClicked() { OpenText(IDC_ABOUT_LINK_3); }
    afx_msg void OnSecondLogoClicked() { OpenText(IDC_ABOUT_LINK_2); }
    DECLARE_MESSAGE_MAP()
};
