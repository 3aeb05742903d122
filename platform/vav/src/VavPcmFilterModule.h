// Creating the format object's PCM sink and source (VavPcmFilters.h), and stopping the
// graphs they are in.
#pragma once

#include <DSLibSystem.h>

#include "VavPcmFilters.h"

namespace vav {
// One reference in *filter; the module stays loaded for the process.
HRESULT CreatePcmFilter(REFCLSID clsid, IBaseFilter** filter);
// Stops the graph and then each of its filters on its own: after a failed run the graph may
// think itself stopped while some filters are not, and a filter that is not stopped cannot
// be taken out of the graph (the graph's release would try again and again).
void StopGraphAndFilters(IGraphBuilder* graph, IMediaControl* control);
}  // namespace vav
