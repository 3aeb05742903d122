// The "Audio auslesen" task page (see ConvertDvdForm2.h).
#include "ConvertDvdForm2.h"

IMPLEMENT_DYNAMIC(CConvertDvdForm2, CVixFormView)
