// The "Audio CD Kopieren" task page (its controls are added with the page's own work).
#pragma once
#include "SonvixForms.h"
#include "VixFormView.h"

class CCDCopyForm : public CVixFormView {
    DECLARE_DYNAMIC(CCDCopyForm)
public:
    enum { IDD = IDD_CDCOPY_FORM };
    CCDCopyForm() : CVixFormView(IDD) {}
};
