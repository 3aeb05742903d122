// The "Audio auslesen" task page (its controls are added with the page's own work).
#pragma once
#include "SonvixForms.h"
#include "VixFormView.h"

class CConvertDvdForm2 : public CVixFormView {
    DECLARE_DYNAMIC(CConvertDvdForm2)
public:
    enum { IDD = IDD_CONVERT_DVD_FORM };
    CConvertDvdForm2() : CVixFormView(IDD) {}
};
