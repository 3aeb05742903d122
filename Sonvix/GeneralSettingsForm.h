// The "Allgemeine Einstellungen" task page (its controls are added with the page's own work).
#pragma once
#include "SonvixForms.h"
#include "VixFormView.h"

class CGeneralSettingsForm : public CVixFormView {
    DECLARE_DYNAMIC(CGeneralSettingsForm)
public:
    enum { IDD = IDD_GENERAL_SETTINGS_FORM };
    CGeneralSettingsForm() : CVixFormView(IDD) {}
};
