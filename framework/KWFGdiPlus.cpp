// GDI+ start-up for the whole process, resource pictures, colour-key regions, greyed
// copies and font conversion.
#include "KWFGdiPlus.h"

#include "KWFPngDecode.h"

#include <afx.h>
#include <afxgdi.h>

#include <cstring>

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

// ---- resource bitmaps ------------------------------------------------------------------

namespace {

// The image handle and the last status are the base class's; these headers keep them
// private, so the bitmap reaches them through member pointers named in an explicit
// instantiation (where the access rules do not apply).
struct NativeImageTag {
    using type = Gdiplus::GpImage* Gdiplus::Image::*;
    friend type MemberOf(NativeImageTag);
};
struct LastStatusTag {
    using type = Gdiplus::Status Gdiplus::Image::*;
    friend type MemberOf(LastStatusTag);
};
template <class Tag, typename Tag::type M> struct Expose {
    friend typename Tag::type MemberOf(Tag) { return M; }
};
template struct Expose<NativeImageTag, &Gdiplus::Image::nativeImage>;
template struct Expose<LastStatusTag, &Gdiplus::Image::lastStatus>;

Gdiplus::GpImage*& NativeImage(Gdiplus::Image* image)
{
    return image->*MemberOf(NativeImageTag{});
}

Gdiplus::Status& LastStatus(Gdiplus::Image* image)
{
    return image->*MemberOf(LastStatusTag{});
}

// A bitmap of the pixels a plain PNG decoded to, in the formats the system's decoder gives
// such a file (24-bit RGB, or 32-bit ARGB with alpha); null on failure.
Gdiplus::GpBitmap* BitmapFromPixels(const KWF::PngPixels& png)
{
    using namespace Gdiplus;
    const PixelFormat format = png.alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    GpBitmap* bitmap = nullptr;
    if (DllExports::GdipCreateBitmapFromScan0(INT(png.width), INT(png.height), 0, format, nullptr, &bitmap) != Ok)
        return nullptr;
    Rect whole(0, 0, INT(png.width), INT(png.height));
    BitmapData data{};
    if (DllExports::GdipBitmapLockBits(bitmap, &whole, ImageLockModeWrite, format, &data) != Ok) {
        DllExports::GdipDisposeImage(bitmap);
        return nullptr;
    }
    const size_t stride = png.rows.size() / png.height;
    for (UINT y = 0; y < png.height; ++y)
        std::memcpy(static_cast<BYTE*>(data.Scan0) + INT_PTR(y) * data.Stride, png.rows.data() + y * stride, stride);
    DllExports::GdipBitmapUnlockBits(bitmap, &data);
    return bitmap;
}

}  // namespace

namespace Gdiplus {

// An empty bitmap of the base class would be 0x0 with a status; start from a 1x1 image
// and drop it, so the base never holds a native image it did not load.
ResBitmap::ResBitmap(HMODULE module, UINT id, LPCSTR type) : Bitmap(1, 1, PixelFormat32bppARGB)
{
    ReplaceImage(nullptr, Ok);
    if (module && id)
        LoadFromResource(id, type, module);
}

ResBitmap::~ResBitmap()
{
    // The image reads from the stream: dispose it first, then release the stream.
    ReplaceImage(nullptr, Ok);
    if (m_stream)
        m_stream->Release();
}

void ResBitmap::ReplaceImage(GpImage* image, Status status)
{
    GpImage*& native = NativeImage(this);
    if (native)
        DllExports::GdipDisposeImage(native);
    native = image;
    LastStatus(this) = status;
}

bool ResBitmap::LoadFromResource(UINT id, LPCSTR type, HMODULE module)
{
    if (!module)
        module = AfxGetResourceHandle();
    if (!module || !id)
        return false;
    if (IS_INTRESOURCE(type) && LOWORD(ULONG_PTR(type)) == LOWORD(ULONG_PTR(RT_BITMAP))) {
        GpBitmap* bitmap = nullptr;
        const Status status =
            DllExports::GdipCreateBitmapFromResource(module, reinterpret_cast<const WCHAR*>(MAKEINTRESOURCEW(id)), &bitmap);
        // A bitmap loaded before is disposed, never leaked.
        ReplaceImage(status == Ok ? bitmap : nullptr, status);
        return status == Ok;
    }
    HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    const DWORD size = res ? SizeofResource(module, res) : 0;
    HGLOBAL loaded = size ? LoadResource(module, res) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) {
        LastStatus(this) = InvalidParameter;
        return false;
    }
    // Plain PNGs (all the program's own) are decoded here: the system's decoder looks its
    // codecs up in the registry for every picture, dozens of times while the program starts.
    KWF::PngPixels png;
    if (KWF::DecodePlainPng(static_cast<const uint8_t*>(bytes), size, png)) {
        if (GpBitmap* bitmap = BitmapFromPixels(png)) {
            ReplaceImage(bitmap, Ok);
            if (m_stream) {
                m_stream->Release();
                m_stream = nullptr;
            }
            return true;
        }
    }
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) {
        LastStatus(this) = OutOfMemory;
        return false;
    }
    void* copy = GlobalLock(memory);
    if (!copy) {
        GlobalFree(memory);
        LastStatus(this) = GenericError;
        return false;
    }
    std::memcpy(copy, bytes, size);
    GlobalUnlock(memory);
    // The old image may still read from the old stream: dispose it before the stream goes.
    ReplaceImage(nullptr, Ok);
    if (m_stream) {
        m_stream->Release();
        m_stream = nullptr;
    }
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &m_stream))) {
        GlobalFree(memory);
        m_stream = nullptr;
        LastStatus(this) = GenericError;
        return false;
    }
    GpBitmap* bitmap = nullptr;
    const Status status = DllExports::GdipCreateBitmapFromStream(m_stream, &bitmap);
    ReplaceImage(status == Ok ? bitmap : nullptr, status);
    return status == Ok;
}

}  // namespace Gdiplus

// ---- regions and greyed copies ---------------------------------------------------------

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

Gdiplus::Bitmap* CreateGrayedBitmap(Gdiplus::Bitmap* source, Gdiplus::Color keyLow, Gdiplus::Color keyHigh)
{
    if (!source)
        return nullptr;
    const INT width = INT(source->GetWidth()), height = INT(source->GetHeight());
    auto* grey = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
    Gdiplus::Graphics g(grey);
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorKey(keyLow, keyHigh);
    // Every output colour channel = 0.3 R + 0.59 G + 0.11 B; alpha unchanged.
    Gdiplus::ColorMatrix luminance = {{{0.3f, 0.3f, 0.3f, 0, 0},
                                       {0.59f, 0.59f, 0.59f, 0, 0},
                                       {0.11f, 0.11f, 0.11f, 0, 0},
                                       {0, 0, 0, 1, 0},
                                       {0, 0, 0, 0, 1}}};
    attributes.SetColorMatrix(&luminance);
    g.DrawImage(source, Gdiplus::Rect(0, 0, width, height), 0, 0, width, height, Gdiplus::UnitPixel, &attributes);
    return grey;
}

// ---- fonts -----------------------------------------------------------------------------

namespace {

Gdiplus::Font* FontFromLogFont(const LOGFONTA& lf)
{
    HDC screen = GetDC(nullptr);
    auto* font = new Gdiplus::Font(screen, &lf);
    ReleaseDC(nullptr, screen);
    if (font->GetLastStatus() == Gdiplus::Ok)
        return font;
    delete font;
    return nullptr;
}

}  // namespace

Gdiplus::Font* CreateFontFromFamily(const Gdiplus::FontFamily* family, Gdiplus::REAL height)
{
    // Without Wine's fonts the generic families do not exist: no family, no font.
    if (!family)
        return nullptr;
    const INT styles[] = {Gdiplus::FontStyleRegular, Gdiplus::FontStyleBold, Gdiplus::FontStyleItalic};
    for (INT style : styles) {
        if (!family->IsStyleAvailable(style))
            continue;
        auto* font = new Gdiplus::Font(family, height, style, Gdiplus::UnitPixel);
        if (font->GetLastStatus() == Gdiplus::Ok)
            return font;
        delete font;
        return nullptr;
    }
    return nullptr;
}

Gdiplus::Font* CreateFontFromHFont(HFONT font)
{
    LOGFONTA lf{};
    if (font && GetObjectA(font, sizeof lf, &lf) == sizeof lf) {
        if (Gdiplus::Font* made = FontFromLogFont(lf))
            return made;
    }
    HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
    if (!stock)
        stock = GetStockObject(SYSTEM_FONT);
    if (!stock || GetObjectA(stock, sizeof lf, &lf) != sizeof lf)
        return nullptr;
    if (Gdiplus::Font* made = FontFromLogFont(lf))
        return made;
    return CreateFontFromFamily(Gdiplus::FontFamily::GenericSansSerif(),
                                Gdiplus::REAL(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight));
}

Gdiplus::Font* CreateFontFromCFont(CFont* font)
{
    return CreateFontFromHFont(font ? static_cast<HFONT>(font->m_hObject) : nullptr);
}
