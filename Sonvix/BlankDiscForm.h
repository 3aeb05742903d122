// The "Medium löschen" task page (its controls are added with the page's own work).
#pragma once
#include "SonvixForms.h"
#include "VixFormView.h"

class CBlankDiscForm : public CVixFormView {
    DECLARE_DYNAMIC(CBlankDiscForm)
public:
    enum { IDD = IDD_BLANKDISC_FORM };
    CBlankDiscForm() : CVixFormView(IDD) {}
};
