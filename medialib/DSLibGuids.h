// Class ids and interface ids of the media library. The system's own ids come from the
// Windows headers and their import libraries; DSLibGuidList.h adds those the toolchain's
// libraries lack, the library's own ids and the class ids of the filter module table.
#pragma once

#include "DSLibSystem.h"
#include "DSLibGuidList.h"
