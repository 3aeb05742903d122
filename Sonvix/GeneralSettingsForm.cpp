// The "Allgemeine Einstellungen" task page (see GeneralSettingsForm.h).
#include "GeneralSettingsForm.h"

IMPLEMENT_DYNAMIC(CGeneralSettingsForm, CVixFormView)
