// The program's single document (see SonvixDoc.h).
#include "SonvixDoc.h"

IMPLEMENT_DYNCREATE(CSonvixDoc, CDocument)
