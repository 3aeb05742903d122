// The Windows and DirectShow headers the media library builds on.
#pragma once

#ifndef STRSAFE_NO_DEPRECATE
#define STRSAFE_NO_DEPRECATE
#endif
#include <windows.h>
#include <tchar.h>   // before strsafe.h, which the DirectShow headers pull in
#include <ole2.h>
#include <cguid.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dshow.h>
#include <amvideo.h>
#include <dvdmedia.h>
#include <qedit.h>
#include <dmodshow.h>
#include <uuids.h>
#include <qnetwork.h>   // IAMMediaContent and its id (defined in DSLibGuids.cpp)
