// Why the format object's open or read failed, beside the system's own codes (a file not
// found, access denied, a full disk ...). Apart from the components' interfaces, so that the
// file readers build without them.
#pragma once

#include <windows.h>

constexpr HRESULT VAV_E_NO_DECODER = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0A01);  // a kind nothing here decodes
constexpr HRESULT VAV_E_NO_ENCODER = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0A02);  // a kind nothing here writes
constexpr HRESULT VAV_E_NOT_AUDIO = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0A03);   // no valid audio stream found
constexpr HRESULT VAV_E_NO_SOUND = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0A04);    // a stream, but nothing decodable
