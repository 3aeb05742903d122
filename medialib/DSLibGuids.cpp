// The one place where the GUIDs of DSLibGuidList.h are defined.
#include "DSLibSystem.h"
#include <initguid.h>
#include "DSLibGuidList.h"
