// The UI kit's classes (stand-in).
#pragma once

#include "BCGPDialog.h"
