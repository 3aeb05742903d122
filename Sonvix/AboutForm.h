// The "Info über..." task page (its controls are added with the page's own work).
#pragma once
#include "SonvixForms.h"
#include "VixFormView.h"

class CAboutForm : public CVixFormView {
    DECLARE_DYNAMIC(CAboutForm)
public:
    enum { IDD = IDD_ABOUT_FORM };
    CAboutForm() : CVixFormView(IDD) {}
};
