// The program's visualisation window: the hooks are filled before the application starts.
#include "WndVisu.h"

namespace {
const bool g_visualisationHooks = [] {
    sonvix::InstallVisualisationHooks();
    return true;
}();
}  // namespace
