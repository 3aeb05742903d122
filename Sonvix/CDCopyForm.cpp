// The "Audio CD Kopieren" task page (see CDCopyForm.h).
#include "CDCopyForm.h"

IMPLEMENT_DYNAMIC(CCDCopyForm, CVixFormView)
