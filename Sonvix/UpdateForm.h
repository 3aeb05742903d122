// The "Update" task page (its controls are added with the page's own work).
#pragma once
#include "SonvixForms.h"
#include "VixFormView.h"

class CUpdateForm : public CVixFormView {
    DECLARE_DYNAMIC(CUpdateForm)
public:
    enum { IDD = IDD_UPDATE_FORM };
    CUpdateForm() : CVixFormView(IDD) {}
};
