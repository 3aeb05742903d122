// The format object's PCM filters, created through the class factory of their module
// "KwVavPcm.ax", loaded once by its full path from the program's folder.
#include "VavPcmFilterModule.h"

namespace vav {

HRESULT CreatePcmFilter(REFCLSID clsid, IBaseFilter** filter) { return CreateModuleFilter("KwVavPcm.ax", clsid, filter); }

}  // namespace vav
