// The "Audio aufzeichnen" task page (see CaptureForm.h).
#include "CaptureForm.h"

IMPLEMENT_DYNAMIC(CCaptureForm, CVixFormView)
