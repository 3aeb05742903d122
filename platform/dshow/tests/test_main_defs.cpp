// Definitions the test programs need: the test module's GUIDs and, since they link the
// base classes themselves, an empty class template list.
#include <initguid.h>
#include <streams.h>
#include "testfilters/testfilters.h"

CFactoryTemplate g_Templates[1] = {};
int g_cTemplates = 0;
