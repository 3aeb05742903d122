// The interface ids of the Windows Media Format declarations, defined once per module.
#include <initguid.h>

#include "WmfApi.h"
