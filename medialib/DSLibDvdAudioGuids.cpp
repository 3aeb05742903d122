// The DVD source's interface ids that the DVD audio encoder asks its source filters for.
#include <initguid.h>
#include <windows.h>
#include <strmif.h>
#include <DvdPlusInterfaces.h>
