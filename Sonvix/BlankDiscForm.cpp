// The "Medium löschen" task page (see BlankDiscForm.h).
#include "BlankDiscForm.h"

IMPLEMENT_DYNAMIC(CBlankDiscForm, CVixFormView)
