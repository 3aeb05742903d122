// DirectShow filter base classes: one include for filter modules.
#pragma once

// dshow.h pulls in strsafe.h; keep the C library's string functions usable.
#ifndef STRSAFE_NO_DEPRECATE
#define STRSAFE_NO_DEPRECATE
#endif
#include <new>
#include <windows.h>
#include <ole2.h>
#include <cguid.h>
#include <olectl.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dshow.h>
#include <amvideo.h>
#include <evcode.h>
#include <vfwmsgs.h>

#include "wxdebug.h"
#include "reftime.h"
#include "wxutil.h"
#include "wxlist.h"
#include "combase.h"
#include "dllsetup.h"
#include "mtype.h"
#include "amfilter.h"
#include "outputq.h"
#include "transfrm.h"
#include "ctlutil.h"
