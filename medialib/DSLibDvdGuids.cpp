// Defines the ids of the DVD source's interfaces (declared by its contract header).
#include <windows.h>
#include <strmif.h>
#include <initguid.h>
#include <DvdPlusInterfaces.h>
