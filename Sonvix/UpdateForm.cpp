// The "Update" task page (see UpdateForm.h).
#include "UpdateForm.h"

IMPLEMENT_DYNAMIC(CUpdateForm, CVixFormView)
