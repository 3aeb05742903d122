// The framework's HTML view: the browser control with the application's own option key,
// an initial HTML text, the browser's keyboard commands and context menu blocked, a
// bounded wait for the document, and printing with the application's own page setup
// (the browser's page setup is put back afterwards). CKWFHtmlCtrl is the view used as a
// control in dialogs; links beginning with "app:" become calls to OnAppCommand.
#pragma once

#include <afxhtml.h>

#ifndef ID_FILE_PAGE_SETUP
#define ID_FILE_PAGE_SETUP 0xE105
#define ID_FILE_PRINT_SETUP 0xE106
#define ID_FILE_PRINT 0xE107
#endif

class CKWFExtendedHtmlView : public CHtmlView {
public:
    explicit CKWFExtendedHtmlView(LPCSTR lpszKeyName = nullptr);
    ~CKWFExtendedHtmlView() override;

    void OnInitialUpdate() override;
    // Waits (pumping messages) until the document is complete or the time-out passed.
    virtual void WaitForDocComplete();

    HRESULT OnTranslateAccelerator(LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) override;
    HRESULT OnGetOptionKeyPath(LPOLESTR* pchKey, DWORD dwReserved) override;
    HRESULT OnShowContextMenu(DWORD dwID, LPPOINT ppt, LPUNKNOWN pcmdtReserved, LPDISPATCH pdispReserved) override;
    HRESULT OnGetHostInfo(DOCHOSTUIINFO* pInfo) override;

    afx_msg void OnFilePrint();
    afx_msg void OnFilePageSetup();

    // Page setup of the application (registry keys below the root key).
    HRESULT EnterPageSetup();
    HRESULT LeavePageSetup();
    HRESULT SavePageSetup();
    HRESULT RestorePageSetup();
    HRESULT InitPageSetup();
    // Writes the shown page to the temporary document: 0 written, 1 the file exists,
    // else the failing step's code.
    HRESULT PrepareTempDocument();

    int m_nDocTimeout = 10;            // seconds
    CString m_strInitialHtml;
    CString m_strSettingsKey;
    CString m_strKeyName;
    BOOL m_bInitialUpdateDone = FALSE;
    CString m_strTempDocPath;

protected:
    HKEY RootKey() const;

    DECLARE_MESSAGE_MAP()
};

class CKWFHtmlCtrl : public CKWFExtendedHtmlView {
public:
    CKWFHtmlCtrl() = default;
    virtual void OnAppCommand(LPCSTR lpszCommand);
    // Takes the place and id of the placeholder control nID of pParent.
    BOOL CreateFromControl(UINT nID, CWnd* pParent);

    void OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName, CByteArray& baPostedData,
                           LPCSTR lpszHeaders, BOOL* pbCancel) override;
    void PostNcDestroy() override {}  // the control does not delete itself

    afx_msg void OnDestroy();
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);

protected:
    DECLARE_MESSAGE_MAP()
};
