// GDI+ start-up for the whole process and GDI+ helpers shared by the skinned controls.
#include "KWFGdiPlus.h"

void InitGdiPlus::Startup()
{
    if (m_token)
        return;
    Gdiplus::GdiplusStartupInput input;  // version 1, no debug callback, background thread, codecs
    if (Gdiplus::GdiplusStartup(&m_token, &input, nullptr) != Gdiplus::Ok)
        m_token = 0;
}

void InitGdiPlus::Shutdown()
{
    if (!m_token)
        return;
    Gdiplus::GdiplusShutdown(m_token);
    m_token = 0;
}

InitGdiPlus g_InitGdiPlus;

Gdiplus::Status CreateRegionFromColor(Gdiplus::Region* region, Gdiplus::Bitmap* bitmap, Gdiplus::Color key,
                                      bool matchKey)
{
    if (!region || !bitmap)
        return Gdiplus::InvalidParameter;
    region->MakeEmpty();
    const INT width = INT(bitmap->GetWidth());
    const INT height = INT(bitmap->GetHeight());
    Gdiplus::Rect whole(0, 0, width, height);
    Gdiplus::BitmapData data{};
    Gdiplus::Status status = bitmap->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data);
    if (status != Gdiplus::Ok)
        return status;

    const Gdiplus::ARGB keyValue = key.GetValue();
    // A pixel belongs to the region when it differs from the key (or, with matchKey, equals it).
    auto inRegion = [&](Gdiplus::ARGB pixel) { return (pixel == keyValue) == matchKey; };
    bool anyRun = false;
    const auto* base = static_cast<const BYTE*>(data.Scan0);
    for (INT y = 0; y < height && status == Gdiplus::Ok; ++y) {
        const auto* row = reinterpret_cast<const Gdiplus::ARGB*>(base + ptrdiff_t(y) * data.Stride);
        INT start = -1;
        for (INT x = 0; x <= width; ++x) {
            const bool inside = x < width && inRegion(row[x]);
            if (start < 0 && inside) {
                start = x;
            } else if (start >= 0 && !inside) {
                status = region->Union(Gdiplus::Rect(start, y, x - start, 1));
                anyRun = true;
                start = -1;
                if (status != Gdiplus::Ok)
                    break;
            }
        }
    }
    bitmap->UnlockBits(&data);
    if (status != Gdiplus::Ok)
        return status;
    // Not a single pixel for the region (an all-key picture): the whole rectangle, so such a
    // picture still gives a rectangular window.
    if (!anyRun)
        status = region->Union(whole);
    return status;
}
