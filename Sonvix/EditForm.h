// The "Audiodateien bearbeiten" task page (its controls are added with the page's own work).
#pragma once
#include "SonvixForms.h"
#include "VixFormView.h"

class CEditForm : public CVixFormView {
    DECLARE_DYNAMIC(CEditForm)
public:
    enum { IDD = IDD_EDIT_FORM };
    CEditForm() : CVixFormView(IDD) {}
};
