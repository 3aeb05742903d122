// The framework's About box: publisher and developer logos and links, legal notice,
// version line, further-information link, update search and OK. A section whose text is
// left empty is hidden and the dialog closes the gap.
#pragma once

#include "KWFButton.h"
#include "KWFResizeableDialog.h"
#include "KWFSkinButton.h"

class CKwfAboutDialog : public CKWFResizeableDialog {
public:
    explicit CKwfAboutDialog(CWnd* pParent = nullptr);

    // An empty link switches its section off when the dialog opens.
    void SetWebLinks(LPCSTR pszPublisher, LPCSTR pszDeveloper, LPCSTR pszInformation);
    void SetLegalNotice(LPCSTR pszNotice, LPCSTR pszDeveloperName);
    // An empty text switches the version line off.
    void SetVersionText(LPCSTR pszVersion);

    // Public settings.
    CString m_strPublisherLink, m_strDeveloperLink, m_strInformationLink;
    CString m_strLegalNotice;
    CString m_strDeveloperName = "Kestrow Media";
    CString m_strVersion;
    CString m_strTitle;
    CString m_strExtraLegal;
    CString m_strUpdateCommand, m_strUpdateParameters;
    BYTE m_bPublisherSection = TRUE, m_bDeveloperSection = TRUE, m_bInformationSection = TRUE, m_bVersionSection = TRUE;
    int m_nPublisherLogoId = 0;  // 0: the framework's picture, -1: hidden
    int m_nDeveloperLogoId = 0;
    HICON m_hIcon = nullptr;
    BYTE m_bForceBmpCaption = FALSE;
    BYTE m_bCaptionMinMax = TRUE;
    int m_nCaptionIconMode = 0;
    UINT m_nButtonPngId = 0;
    BYTE m_bLinkLookButtons = FALSE;
    COLORREF m_clrLink[2] = {0xFF000000, 0xFF000000};  // normal, hot; 0xFF000000: unset
    COLORREF m_clrLinkSetting = 0xFFFFFF;             // pressed colour (0xFFFFFF: default)

    CKWFStaticBmp m_publisherLogo, m_developerLogo;
    CKWFSkinButton m_publisherLinkButton, m_developerLinkButton, m_informationLinkButton;
    CKWFSkinButton m_okButton, m_updateButton;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void ApplyLinkColors(CKWFSkinButton& button);
    void ShowItem(int nId, bool bShow);
    // Hides nothing: moves every control below the given ones up to their top and shrinks
    // the dialog by the same amount.
    void CloseGap(std::initializer_list<int> ids);
    void Open(LPCSTR pszTarget, LPCSTR pszParameters = nullptr);

    void OnPublisher();
    void OnDeveloper();
    void OnInformation();
    void OnUpdate();
    void OnOkButton();
    DECLARE_MESSAGE_MAP()
};
