// The "Audiodateien bearbeiten" task page (see EditForm.h).
#include "EditForm.h"

IMPLEMENT_DYNAMIC(CEditForm, CVixFormView)
