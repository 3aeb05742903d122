// The label editor's application object: an application of the layer that is also a kit
// workspace; owns a device context of the screen the program measures text with.
#pragma once

#include <BCGKit.h>
#include <afxwin.h>

class CPlakdorApp : public CWinApp, public CBCGWorkspace {
public:
    CPlakdorApp();
    ~CPlakdorApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The screen's device context (for measuring text).
    CDC m_dcScreen;

protected:
    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()
};

extern CPlakdorApp theApp;
