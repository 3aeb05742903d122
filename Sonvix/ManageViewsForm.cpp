// The "Ansichtseinstellungen" task page (see ManageViewsForm.h).
#include "ManageViewsForm.h"

IMPLEMENT_DYNAMIC(CManageViewsForm, CVixFormView)
