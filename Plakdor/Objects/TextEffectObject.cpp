// Text effects: band rendering through the inner rich text, warps, drawing.
#include "TextEffectObject.h"

#include "RichTextObject.h"
#include "Warps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

int CTextEffectObject::SquareOf(int quality) { return quality == 0 ? 1200 : quality == 1 ? 1000 : 800; }

double CTextEffectObject::ScaleOf(int quality) { return (quality == 0 ? 1.2 : quality == 1 ? 1.0 : 0.8) * 1.25; }

void CTextEffectObject::SetUpInner()
{
    if (!PlaceInner())
        return;
    CHARFORMAT2A cf = props.SafeCharFormat();
    if (props.effectType == 1) {
        const LONG tripled = cf.yHeight * 3;
        cf.yHeight = tripled > 32760 ? 32760 : tripled;
    }
    m_inner->SetPlainText(props.text, cf, PFA_CENTER);
}

void CTextEffectObject::Refresh()
{
    m_renew = TRUE;
    SetUpInner();
}

void CTextEffectObject::Render(CDC* pTarget)
{
    if (!m_renew || !m_inner)
        return;
    m_rendered.reset();
    CDC mem;
    if (!mem.CreateCompatibleDC(pTarget)) {
        LabelMessage("DC");
        return;
    }
    // The band at the screen's scale, for the printer too: its text comes out the same.
    ::SetMapMode(mem.m_hDC, MM_ANISOTROPIC);
    ::SetWindowExtEx(mem.m_hDC, kScreenUnitsPerPixel, kScreenUnitsPerPixel, nullptr);
    ::SetViewportExtEx(mem.m_hDC, 1, 1, nullptr);
    // The band section is made once and drawn over on each render.
    if (!m_band) {
        auto band = std::make_unique<CDib>();
        if (!band->CreateEmpty(32, 2500, 250) || !band->CreateSection(mem.m_hDC)) {
            LabelMessage("Error");
            return;
        }
        m_band = std::move(band);
    }
    const CDib& band = *m_band;
    HGDIOBJ old = ::SelectObject(mem.m_hDC, band.Section());
    CRect r(0, 0, 2500, 250);
    mem.DPtoLP(&r);
    mem.FillSolidRect(r, RGB(255, 255, 255));
    ::DrawEdge(mem.m_hDC, &r, BDR_SUNKENOUTER, BF_RECT);
    m_inner->Part().SetRect(r);
    m_inner->Part().SetPrinting(printing);
    m_inner->Part().Draw(&mem);
    ::GdiFlush();
    ::SelectObject(mem.m_hDC, old);
    if (props.effectType == 1) {
        const double angle = SafeDouble(props.rotationAngle, -3600, 3600, 0) * 3.14 / 180;
        m_rendered.reset(RotateDib(band.Header(), band.Bits(), angle, RGB(255, 255, 255), 1.0));
    } else {
        const int quality = props.DrawQuality();
        const int side = SquareOf(quality);
        const double q = ScaleOf(quality);
        const WarpView src{band.Bits(), band.ImageSize(), band.Width(), band.Height(), band.BitCount()};
        const double inner = SafeDouble(props.ringInner, 0, 10, 0), outer = SafeDouble(props.ringOuter, 0, 10, 0);
        const double offset = SafeDouble(props.rotationAngle, -3600, 3600, 0) * 3.14 / 180 - 1.57;
        WarpImage bent = BendTextAlongCircle(src, 0, 0, 2500, 250, 0, 0, side, side, q * inner * 400,
                                             q * outer * 400, offset, 0x00FFFFFF);
        auto dib = std::make_unique<CDib>();
        if (bent.width > 0 && dib->CreateEmpty(32, bent.width, bent.height) && dib->AdoptBits(std::move(bent.bits))) {
            m_rendered = std::move(dib);
        } else {
            // A ring that holds no pixels (inner not below outer): a white square.
            if (dib->CreateEmpty(32, side, side) && dib->AllocateBits()) {
                std::memset(dib->Bits(), 0xFF, dib->ImageSize());
                m_rendered = std::move(dib);
            }
        }
    }
    if (m_rendered)
        FindInk(band);
    else
        m_ink.SetRectEmpty();
    if (m_rendered) {
        CRect n = rect;
        n.NormalizeRect();
        const double W = m_rendered->Width(), H = m_rendered->Height();
        const double ow = std::max<LONG>(1, n.Width()), oh = std::max<LONG>(1, n.Height());
        const double x = W * 10 / ow, y = H * 10 / oh;
        m_source.SetRect(LONG(x), LONG(y), LONG((ow - 10) * W / ow - x), LONG((oh - 10) * H / oh - y));
    }
    m_renew = FALSE;
}

// The text's extent in the band (its frame of one pixel left out), carried through the warp
// that made the rendered image.
void CTextEffectObject::FindInk(const CDib& band)
{
    m_ink.SetRectEmpty();
    const int bw = band.Width(), bh = band.Height();
    int colLo = INT_MAX, colHi = -1, rowLo = INT_MAX, rowHi = -1;
    for (int y = 1; y < bh - 1; ++y) {
        const auto* row = reinterpret_cast<const DWORD*>(band.Bits() + size_t(band.Stride()) * size_t(y));
        for (int x = 1; x < bw - 1; ++x) {
            if ((row[x] & 0xFFFFFF) == 0xFFFFFF)
                continue;
            colLo = std::min(colLo, x);
            colHi = std::max(colHi, x);
            rowLo = std::min(rowLo, y);
            rowHi = std::max(rowHi, y);
        }
    }
    if (colHi < 0)
        return;
    int left, bottom, right, top;  // rendered image, rows as stored
    if (props.effectType == 1) {
        // The turn of RotateDib: a band pixel (u, v) lands at (u c - v s, u s + v c) less the
        // turned image's corner.
        const double angle = SafeDouble(props.rotationAngle, -3600, 3600, 0) * 3.14 / 180;
        const double c = std::cos(angle), s = std::sin(angle);
        const double minX = std::min({0.0, bw * c, -bh * s, bw * c - bh * s});
        const double minY = std::min({0.0, bw * s, bh * c, bw * s + bh * c});
        double xs[4], ys[4];
        const double us[4] = {double(colLo), colHi + 1.0, double(colLo), colHi + 1.0};
        const double vs[4] = {double(rowLo), double(rowLo), rowHi + 1.0, rowHi + 1.0};
        for (int i = 0; i < 4; ++i) {
            xs[i] = us[i] * c - vs[i] * s - minX;
            ys[i] = us[i] * s + vs[i] * c - minY;
        }
        left = int(std::floor(*std::min_element(xs, xs + 4)));
        right = int(std::ceil(*std::max_element(xs, xs + 4)));
        bottom = int(std::floor(*std::min_element(ys, ys + 4)));
        top = int(std::ceil(*std::max_element(ys, ys + 4)));
    } else {
        const int quality = props.DrawQuality();
        const int side = SquareOf(quality);
        const double q = ScaleOf(quality);
        const double inner = SafeDouble(props.ringInner, 0, 10, 0), outer = SafeDouble(props.ringOuter, 0, 10, 0);
        const double offset = SafeDouble(props.rotationAngle, -3600, 3600, 0) * 3.14 / 180 - 1.57;
        if (!BendBounds(0, 0, 2500, 250, 0, 0, side, side, q * inner * 400, q * outer * 400, offset, colLo, rowLo,
                        colHi, rowHi, left, bottom, right, top))
            return;
    }
    // Counted from the last stored row, the way the image is drawn (its first stored row at
    // the bottom).
    const int h = m_rendered->Height();
    m_ink.SetRect(left, h - 1 - top, right + 1, h - bottom);
}

CRect CTextEffectObject::Frame() const
{
    CRect n = rect;
    n.NormalizeRect();
    const LONG sx = m_source.left, sy = m_source.top, sw = m_source.right, sh = m_source.bottom;
    if (!m_rendered || m_ink.IsRectEmpty() || sw <= 0 || sh <= 0)
        return rect;
    // The source rectangle is named from the image's first stored row (the bottom); the
    // rows drawn at the top of the object are the last of it.
    const int h = m_rendered->Height();
    const double fx = double(n.Width()) / sw, fy = double(n.Height()) / sh;
    const double top = h - sy - sh;  // the source's top row, counted as m_ink counts
    double l = n.left + (m_ink.left - sx) * fx, r = n.left + (m_ink.right - sx) * fx;
    double t = n.top + (m_ink.top - top) * fy, b = n.top + (m_ink.bottom - top) * fy;
    if (props.adjust.mirrorVertical) {
        const double ml = n.left + n.right - r, mr = n.left + n.right - l;
        l = ml;
        r = mr;
    }
    if (props.adjust.mirrorHorizontal) {
        const double mt = n.top + n.bottom - b, mb = n.top + n.bottom - t;
        t = mt;
        b = mb;
    }
    // A little room round the letters, never beyond the object.
    constexpr int kRoom = 8;
    CRect f(LONG(std::floor(l)) - kRoom, LONG(std::floor(t)) - kRoom, LONG(std::ceil(r)) + kRoom,
            LONG(std::ceil(b)) + kRoom);
    CRect out;
    if (!out.IntersectRect(f, n))
        return rect;
    return out;
}

void CTextEffectObject::Draw(CDC* pDC)
{
    CRect n = rect;
    n.NormalizeRect();
    if (n.Width() <= 5 || n.Height() <= 5)
        return;
    Render(pDC);
    if (!m_rendered)
        return;
    pDC->SetStretchBltMode(COLORONCOLOR);
    const LONG sx = m_source.left, sy = m_source.top, sw = m_source.right, sh = m_source.bottom;
    if (printing) {
        int dx = n.left, dy = n.top, dw = n.Width(), dh = n.Height();
        if (props.adjust.mirrorVertical) { dx = n.right; dw = -dw; }
        if (props.adjust.mirrorHorizontal) { dy = n.bottom; dh = -dh; }
        ::StretchDIBits(pDC->m_hDC, dx, dy, dw, dh, sx + 3, sy + 3, sw - 3, sh - 3, m_rendered->Bits(),
                        m_rendered->Info(), DIB_RGB_COLORS, SRCAND);
        return;
    }
    CRect d = n;
    pDC->LPtoDP(&d);
    d.NormalizeRect();
    const int saved = pDC->SaveDC();
    pDC->SetMapMode(MM_TEXT);
    pDC->SetViewportOrg(0, 0);
    pDC->SetWindowOrg(0, 0);
    int dx = d.left, dy = d.top, dw = d.Width(), dh = d.Height();
    if (props.adjust.mirrorVertical) { dx = d.right; dw = -dw; }
    if (props.adjust.mirrorHorizontal) { dy = d.bottom; dh = -dh; }
    ::StretchDIBits(pDC->m_hDC, dx, dy, dw, dh, sx, sy + 2, sw, sh - 2, m_rendered->Bits(), m_rendered->Info(),
                    DIB_RGB_COLORS, SRCAND);
    pDC->RestoreDC(saved);
}

CLabelObject* CTextEffectObject::Copy() const
{
    auto* o = new CTextEffectObject;
    CopyFieldsTo(o);
    return AttachedOrNothing(o, m_part);
}

void CTextEffectObject::Serialize(CArchive& ar)
{
    // Without its inner text the record would end short: no reader could take the file.
    if (!m_inner)
        AfxThrowArchiveException(CArchiveException::genericException);
    CLabelObject::Serialize(ar);
    if (ar.IsLoading()) {
        m_inner->Part().Serialize(ar);
        m_renew = TRUE;
    } else {
        m_inner->Part().Serialize(ar);
    }
}
