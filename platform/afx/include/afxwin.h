// Windowing part of the MFC-compatible layer.
#pragma once

#include <windows.h>
#include "afx.h"
#include "afxwin_app.h"
