// The "Ansichtseinstellungen" task page (its controls are added with the page's own work).
#pragma once
#include "SonvixForms.h"
#include "VixFormView.h"

class CManageViewsForm : public CVixFormView {
    DECLARE_DYNAMIC(CManageViewsForm)
public:
    enum { IDD = IDD_MANAGE_VIEWS_FORM };
    CManageViewsForm() : CVixFormView(IDD) {}
};
