// The "Internetradio" task page (its controls are added with the page's own work).
#pragma once
#include "SonvixForms.h"
#include "VixFormView.h"

class CIRadioForm : public CVixFormView {
    DECLARE_DYNAMIC(CIRadioForm)
public:
    enum { IDD = IDD_IRADIO_FORM };
    CIRadioForm() : CVixFormView(IDD) {}
};
