// The "Audio konvertieren" task page (its controls are added with the page's own work).
#pragma once
#include "SonvixForms.h"
#include "VixFormView.h"

class CConvertForm : public CVixFormView {
    DECLARE_DYNAMIC(CConvertForm)
public:
    enum { IDD = IDD_CONVERT_FORM };
    CConvertForm() : CVixFormView(IDD) {}
};
