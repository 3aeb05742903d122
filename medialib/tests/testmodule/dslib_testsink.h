// Class id of the media library tests' sink filter module (DSLibTestSink.ax).
#pragma once
#include <windows.h>

// {6C1E0F57-3D2B-4B8A-9E41-7F5A2C3D9B10}
DEFINE_GUID(CLSID_DSLibTestSink, 0x6c1e0f57, 0x3d2b, 0x4b8a, 0x9e, 0x41, 0x7f, 0x5a, 0x2c, 0x3d, 0x9b, 0x10);
// A sink that takes its samples at the pace of their time stamps (by the wall clock, from
// the first sample on) and reports the end of its stream.
// {3F0B6A52-8C1D-4E27-A6B9-5D2E7C41F803}
DEFINE_GUID(CLSID_DSLibPacedSink, 0x3f0b6a52, 0x8c1d, 0x4e27, 0xa6, 0xb9, 0x5d, 0x2e, 0x7c, 0x41, 0xf8, 0x03);
// The test sink counted as a renderer: it never reports the end of its stream.
// {9A4C2E71-5B3D-4F08-8E6A-1D7B3C5F2A94}
DEFINE_GUID(CLSID_DSLibEndlessSink, 0x9a4c2e71, 0x5b3d, 0x4f08, 0x8e, 0x6a, 0x1d, 0x7b, 0x3c, 0x5f, 0x2a, 0x94);
