// Loading, rendering and drawing of pictures.
#include "PictureObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Turns a picture file named in the properties into pixels on a device context. Load fills either
// the JPEG or the bitmap members and marks the object for rendering; SourceHeader and SourceBits
// then hide which of the two it was. Render makes a turned and brightened image from them and
// works out the cropped part, and Draw stretches that part into the object's rectangle, mirroring
// as it copies. The m_renew flag links the steps: loading or a relevant property change sets it,
// and Render clears it.
const char kPictureFileFilter[] =
    "Pictures (*.jpg;*.jpeg;*.jpe;*.jfif;*.bmp;*.dib)|*.jpg;*.jpeg;*.jpe;*.jfif;*.bmp;*.dib|"
    "JPEG pictures (*.jpg;*.jpeg;*.jpe;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif|"
    "Bitmaps (*.bmp;*.dib)|*.bmp;*.dib||";

// Expects the extension without its dot: "jpg" gives 0, ".jpg" gives -1. ext is a copy, so the
// caller's string keeps its case.
int PictureKindOfExtension(CString ext)
{
    ext.MakeUpper();
    if (ext == "JPG" || ext == "JPEG" || ext == "JPE" || ext == "JFIF")
        return 0;
    if (ext == "BMP" || ext == "DIB")
        return 1;
    return -1;
}

CPictureObject::~CPictureObject() { FreeImage(); }

// m_bmpBits points into the bitmap's own memory and dies with it, so both are cleared together.
// Dropping m_rendered forces the next due Render to start from the new source.
void CPictureObject::FreeImage()
{
    if (m_bmp)
        ::DeleteObject(m_bmp);
    m_bmp = nullptr;
    m_bmpBits = nullptr;
    m_bmpInfo.clear();
    m_bmpDrawable = false;
    m_haveJpeg = false;
    m_rendered.reset();
}

namespace {
// Whether a BMP file is stored uncompressed (or with bit fields) and bottom-up.
bool BmpFileDrawable(LPCSTR path)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    BYTE head[14 + 40] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // A file shorter than the 14-byte file header plus the 40-byte info header is refused, so the
    // fields below are always filled from the file.
    if (n != sizeof head)
        return false;
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(head + 14);
    return h->biSize >= 40 && h->biHeight > 0 && (h->biCompression == BI_RGB || h->biCompression == BI_BITFIELDS);
}
} // namespace

void CPictureObject::Load(bool report)
{
    FreeImage();
    // m_kind remembers what was really loaded; props.pictureKind may change later through
    // SetProps, which loads nothing.
    m_kind = props.pictureKind;
    if (m_kind == 0) {
        m_haveJpeg = m_jpeg.Load(props.text) != FALSE;
        if (!m_haveJpeg && report) {
            CString text;
            text.Format("The picture could not be loaded:\n%s\n\nThe file is missing, damaged or not a JPEG picture.",
                        props.text.GetString());
            LabelMessage(text);
        }
    } else if (m_kind == 1) {
        m_bmp = static_cast<HBITMAP>(::LoadImageA(nullptr, props.text, IMAGE_BITMAP, 0, 0,
                                                   LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        DIBSECTION ds = {};
        // GetObject fills a whole DIBSECTION only for a section bitmap; a plain bitmap returns a
        // smaller size and counts as a failure here.
        if (!m_bmp || ::GetObjectA(m_bmp, sizeof ds, &ds) != sizeof ds || !ds.dsBm.bmBits) {
            if (m_bmp)
                ::DeleteObject(m_bmp);
            m_bmp = nullptr;
            if (report)
                LabelMessage("Error, Bitmap not loadable");
        } else {
            const int colors = CDib::ColorCountOf(ds.dsBmih);
            // The header is followed directly by 4 bytes per colour: with 256 colours, 40 + 1024 =
            // 1064 bytes.
            m_bmpInfo.assign(sizeof(BITMAPINFOHEADER) + 4 * size_t(colors), 0);
            BITMAPINFOHEADER h = ds.dsBmih;
            h.biSize = sizeof h;
            h.biCompression = BI_RGB;
            h.biClrUsed = DWORD(colors);
            std::memcpy(m_bmpInfo.data(), &h, sizeof h);
            if (colors) {
                HDC dc = ::CreateCompatibleDC(nullptr);
                // The colour table can be read only while the section is selected into a DC.
                HGDIOBJ old = ::SelectObject(dc, m_bmp);
                ::GetDIBColorTable(dc, 0, UINT(colors), reinterpret_cast<RGBQUAD*>(m_bmpInfo.data() + sizeof h));
                ::SelectObject(dc, old);
                ::DeleteDC(dc);
            }
            m_bmpBits = static_cast<BYTE*>(ds.dsBm.bmBits);
            // When this is false the bitmap and its header stay: FitProportions can still use
            // them, but the Source methods return null and nothing is drawn.
            m_bmpDrawable = BmpFileDrawable(props.text);
        }
    }
    // Set after a failed load too; Render then finds no source and Draw leaves the area untouched.
    m_loaded = TRUE;
    m_renew = TRUE;
}

CLabelObject* CPictureObject::Copy() const
{
    auto* o = new CPictureObject;
    CopyFieldsTo(o);
    // Load takes the file name and kind from the properties, so the fields have to be copied
    // before it.
    o->Load(false);
    return o;
}

void CPictureObject::CopyInto(CLabelObject* target) const
{
    auto* to = dynamic_cast<CPictureObject*>(target);
    if (!to)
        return;
    CopyFieldsTo(to);
    to->Load(false);
}

const BITMAPINFOHEADER* CPictureObject::SourceHeader() const
{
    if (m_kind == 0)
        return m_haveJpeg ? m_jpeg.Header() : nullptr;
    if (m_bmp && m_bmpDrawable)
        return reinterpret_cast<const BITMAPINFOHEADER*>(m_bmpInfo.data());
    return nullptr;
}

const BYTE* CPictureObject::SourceBits() const
{
    if (m_kind == 0)
        return m_haveJpeg ? m_jpeg.Bits() : nullptr;
    return m_bmp && m_bmpDrawable ? m_bmpBits : nullptr;
}

void CPictureObject::FitProportions()
{
    const BITMAPINFOHEADER* h = m_kind == 0 ? (m_haveJpeg ? m_jpeg.Header() : nullptr)
                                            : (m_bmp ? reinterpret_cast<const BITMAPINFOHEADER*>(m_bmpInfo.data()) : nullptr);
    if (!h || h->biWidth == 0 || h->biHeight == 0)
        return;
    double pw = std::abs(h->biWidth), ph = std::abs(h->biHeight);
    if (props.adjust.rotate90)
        std::swap(pw, ph);
    // Width, left and top stay and only the bottom moves. A 400 x 300 picture in a rectangle 800
    // wide becomes 600 high, or 1067 when turned.
    rect.bottom = rect.top + LONG(std::lround(ph / pw * double(rect.right - rect.left)));
}

void CPictureObject::SetProps(const CObjectProps& p)
{
    // Compared before the assignment, which would make both sides equal.
    const bool changed = props.PictureFieldsDiffer(p);
    props = p;
    if (changed) {
        m_changed = TRUE;
        m_renew = TRUE;
    }
}

void CPictureObject::Render()
{
    if (!m_renew || !m_loaded)
        return;
    const BITMAPINFOHEADER* h = SourceHeader();
    const BYTE* bits = SourceBits();
    const double brightness = SafeDouble(props.adjust.brightness, 0, 10, 1.0);
    const bool turned = props.adjust.rotate90 != 0;
    // The turned image depends only on the source (a new one drops it), the turn and the
    // brightness: crop, mirrors and colours keep it, so only the source rectangle is new.
    if (!m_rendered || turned != m_renderedTurned || brightness != m_renderedBrightness) {
        m_rendered.reset();
        if (h && bits)
            m_rendered.reset(RotateDib(h, bits, turned ? 1.5707999467849731 : 0.0, RGB(255, 255, 255), brightness));
        m_renderedTurned = turned;
        m_renderedBrightness = brightness;
    }
    if (m_rendered) {
        CRect n = rect;
        n.NormalizeRect();
        const double W = m_rendered->Width(), H = m_rendered->Height();
        const double w = std::max<LONG>(n.Width(), 1), hh = std::max<LONG>(n.Height(), 1);
        const double cl = SafeDouble(props.adjust.cropLeft, 0, 120, 0), cr = SafeDouble(props.adjust.cropRight, 0, 120, 0);
        const double cb = SafeDouble(props.adjust.cropBottom, 0, 120, 0), ct = SafeDouble(props.adjust.cropTop, 0, 120, 0);
        // Crops are scaled from model units to image pixels. With W 400, w 1000, cropLeft 20 and
        // cropRight 10, x is 200 * 400 / 1000 = 80 and width is 900 * 400 / 1000 - 80 = 280. y
        // starts from cropBottom because rows count from the bottom. The result depends on rect as
        // well, so a cropped object that is resized needs m_renew set again.
        const double x = cl * 10 * W / w;
        const double width = (w - cr * 10) * W / w - x;
        const double y = cb * 10 * H / hh;
        const double height = H * (hh - ct * 10) / hh - y;
        m_source.SetRect(LONG(x), LONG(y), LONG(width), LONG(height));
    }
    m_renew = FALSE;
}

void CPictureObject::Draw(CDC* pDC)
{
    CRect n = rect;
    n.NormalizeRect();
    if (n.Width() <= 5 || n.Height() <= 5)
        return;
    Render();
    if (!m_rendered)
        return;
    pDC->SetStretchBltMode(COLORONCOLOR);
    const LONG sx = m_source.left, sy = m_source.top, sw = m_source.right, sh = m_source.bottom;
    if (printing) {
        int dx = n.left, dy = n.top, dw = n.Width(), dh = n.Height();
        // A negative extent starting at the far edge makes StretchDIBits mirror: 100..300 becomes
        // dx 300, dw -200.
        if (props.adjust.mirrorVertical) { dx = n.right; dw = -dw; }
        if (props.adjust.mirrorHorizontal) { dy = n.bottom; dh = -dh; }
        ::StretchDIBits(pDC->m_hDC, dx, dy, dw, dh, sx, sy, sw - 1, sh - 1, m_rendered->Bits(), m_rendered->Info(),
                        DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    CRect d = n;
    // Converted while the caller's mapping is still in force; the switch to MM_TEXT below would
    // make the result wrong.
    pDC->LPtoDP(&d);
    d.NormalizeRect();
    // Device pixels for the copy. The whole DC state goes back afterwards: switching the map
    // mode to MM_TEXT and back drops the extents, and everything drawn after the picture
    // (the objects above it, the selection frames) would land at the wrong scale.
    const int saved = pDC->SaveDC();
    pDC->SetMapMode(MM_TEXT);
    // d already includes the origins, so leaving them set would shift the picture twice.
    pDC->SetViewportOrg(0, 0);
    pDC->SetWindowOrg(0, 0);
    int dx = d.left, dy = d.top, dw = d.Width(), dh = d.Height();
    if (props.adjust.mirrorVertical) { dx = d.right; dw = -dw; }
    if (props.adjust.mirrorHorizontal) { dy = d.bottom; dh = -dh; }
    ::StretchDIBits(pDC->m_hDC, dx, dy, dw, dh, sx, sy, sw - 1, sh - 1, m_rendered->Bits(), m_rendered->Info(),
                    DIB_RGB_COLORS, SRCCOPY);
    pDC->RestoreDC(saved);
}
