// The "Audio aufzeichnen" task page (its controls are added with the page's own work).
#pragma once
#include "SonvixForms.h"
#include "VixFormView.h"

class CCaptureForm : public CVixFormView {
    DECLARE_DYNAMIC(CCaptureForm)
public:
    enum { IDD = IDD_CAPTURE_FORM };
    CCaptureForm() : CVixFormView(IDD) {}
};
