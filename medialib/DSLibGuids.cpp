// The one place where the GUIDs of DSLibGuidList.h are defined.
#include "DSLibSystem.h"
#include <initguid.h>
#include "DSLibGuidList.h"
// Declared by the system's qnetwork.h; no import library of the toolchain carries it.
DEFINE_GUID(IID_IAMMediaContent, 0xfa2aa8f4, 0x8b62, 0x11d0, 0xa5, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
