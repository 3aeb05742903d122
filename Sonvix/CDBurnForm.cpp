// The "CD/DVD erstellen" task page (see CDBurnForm.h).
#include "CDBurnForm.h"

IMPLEMENT_DYNAMIC(CCDBurnForm, CVixFormView)
