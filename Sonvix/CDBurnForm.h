// The "CD/DVD erstellen" task page (its controls are added with the page's own work).
#pragma once
#include "SonvixForms.h"
#include "VixFormView.h"

class CCDBurnForm : public CVixFormView {
    DECLARE_DYNAMIC(CCDBurnForm)
public:
    enum { IDD = IDD_CDBURN_FORM };
    CCDBurnForm() : CVixFormView(IDD) {}
};
