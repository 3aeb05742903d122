// The "Internetradio" task page (see IRadioForm.h).
#include "IRadioForm.h"

IMPLEMENT_DYNAMIC(CIRadioForm, CVixFormView)
