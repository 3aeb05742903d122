// Creating the format object's PCM sink and source (VavPcmFilters.h).
#pragma once

#include "VavGraph.h"
#include "VavPcmFilters.h"

namespace vav {
// One reference in *filter; the module stays loaded for the process.
HRESULT CreatePcmFilter(REFCLSID clsid, IBaseFilter** filter);
}  // namespace vav
