// Class id of the media library tests' sink filter module (DSLibTestSink.ax).
#pragma once
#include <windows.h>

// {6C1E0F57-3D2B-4B8A-9E41-7F5A2C3D9B10}
DEFINE_GUID(CLSID_DSLibTestSink, 0x6c1e0f57, 0x3d2b, 0x4b8a, 0x9e, 0x41, 0x7f, 0x5a, 0x2c, 0x3d, 0x9b, 0x10);
