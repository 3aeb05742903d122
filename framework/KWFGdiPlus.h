// GDI+ start-up for the whole process and GDI+ helpers shared by the skinned controls.
#pragma once

#include <windows.h>

#include <gdiplus.h>

// Starts GDI+ once for the process; the global instance g_InitGdiPlus is built by a static
// initialiser before any window exists and shuts GDI+ down at exit.
class InitGdiPlus {
public:
    InitGdiPlus() { Startup(); }
    virtual ~InitGdiPlus() { Shutdown(); }
    InitGdiPlus(const InitGdiPlus&) = delete;
    InitGdiPlus& operator=(const InitGdiPlus&) = delete;

    // GdiplusStartup with version 1; a second call does nothing.
    void Startup();
    // GdiplusShutdown when started; the token becomes zero.
    void Shutdown();
    bool IsStarted() const { return m_token != 0; }

private:
    ULONG_PTR m_token = 0;
};

extern InitGdiPlus g_InitGdiPlus;

// Makes *region the area of the bitmap whose pixels differ from the key colour (matchKey false)
// or equal it (matchKey true). When no run of such pixels exists at all, the region is the
// whole bitmap rectangle. Returns the first failing GDI+ status, else Ok.
Gdiplus::Status CreateRegionFromColor(Gdiplus::Region* region, Gdiplus::Bitmap* bitmap, Gdiplus::Color key,
                                      bool matchKey);
