// The "Audio konvertieren" task page (see ConvertForm.h).
#include "ConvertForm.h"

IMPLEMENT_DYNAMIC(CConvertForm, CVixFormView)
