// The DVD source interface ids the tests ask the CD audio source for.
#include <initguid.h>
#include <windows.h>
#include <strmif.h>
#include "DvdPlusInterfaces.h"
