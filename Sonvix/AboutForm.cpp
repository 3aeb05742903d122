// The "Info über..." task page (see AboutForm.h).
#include "AboutForm.h"

IMPLEMENT_DYNAMIC(CAboutForm, CVixFormView)
