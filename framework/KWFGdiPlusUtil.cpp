// GDI+ rectangle conversions, aspect fitting and exact text bounds.
#include "KWFGdiPlus.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

bool GetClientRectGdip(Gdiplus::Rect* out, HWND wnd)
{
    RECT r;
    if (!out || !GetClientRect(wnd, &r))
        return false;
    *out = Gdiplus::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return true;
}

void RectToWinRect(const Gdiplus::Rect& rect, RECT* out)
{
    if (!out)
        return;
    *out = RECT{rect.X, rect.Y, rect.X + rect.Width, rect.Y + rect.Height};
}

void WinRectToRect(const RECT* rect, Gdiplus::Rect* out)
{
    if (!rect || !out)
        return;
    *out = Gdiplus::Rect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
}

namespace {

// The offset is added before INT truncates towards zero: rounding turns 2.5 into 3 and -2.5 into
// -3, while the other mode turns 2.3 into 3 and -2.3 into -3. That mode also moves whole numbers:
// 2.0 gives 3, and 0, which takes the minus branch, gives -1.
INT Edge(Gdiplus::REAL v, bool round)
{
    if (round)
        return INT(v > 0 ? v + 0.5f : v - 0.5f);
    return INT(v > 0 ? v + 1.0f : v - 1.0f);
}

}  // namespace

void RectFToRect(const Gdiplus::RectF& rect, Gdiplus::Rect* out, bool round)
{
    if (!out)
        return;
    // Converting the far edge rather than the width keeps adjoining rectangles joined. With X 0.4
    // and width 1.2 the rounded edges are 0 and 2 (from 1.6), so the width becomes 2, where
    // rounding 1.2 alone would give 1.
    const INT left = Edge(rect.X, round), top = Edge(rect.Y, round);
    const INT right = Edge(rect.X + rect.Width, round), bottom = Edge(rect.Y + rect.Height, round);
    *out = Gdiplus::Rect(left, top, right - left, bottom - top);
}

void NormalizeRect(RECT* rect)
{
    if (!rect)
        return;
    if (rect->right < rect->left)
        std::swap(rect->left, rect->right);
    if (rect->bottom < rect->top)
        std::swap(rect->top, rect->bottom);
}

void FitRectKeepAspectRect(const RECT& frameIn, RECT* object, int alignment, int inset)
{
    // Only equal edges are refused here, as they would mean a division by zero below; reversed
    // edges pass and are put in order next.
    if (!object || frameIn.right == frameIn.left || frameIn.bottom == frameIn.top || object->right == object->left ||
        object->bottom == object->top)
        return;
    RECT frame = frameIn;
    NormalizeRect(&frame);
    NormalizeRect(object);
    InflateRect(&frame, -inset, -inset);
    const LONG fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    // An inset that eats the frame leaves nothing to fit into (and nothing to divide by).
    if (fw <= 0 || fh <= 0)
        return;
    const double aspect = double(object->bottom - object->top) / double(object->right - object->left);
    // The frame is relatively taller than the object, so the width limits the size. A frame of 100
    // by 200 and an object of 40 by 20 (aspect 0.5) give h = 50; centred, the offset is 75 and 75
    // units stay free below.
    if (double(fh) / double(fw) > aspect) {
        const LONG h = LONG(aspect * fw + 0.5);
        const LONG offset = alignment == 1 ? (fh - h) / 2 : alignment == 2 ? fh - h : 0;
        *object = RECT{frame.left, frame.top + offset, frame.right, frame.top + offset + h};
    } else {
        const LONG w = LONG(fh / aspect + 0.5);
        const LONG offset = alignment == 1 ? (fw - w) / 2 : alignment == 2 ? fw - w : 0;
        *object = RECT{frame.left + offset, frame.top, frame.left + offset + w, frame.bottom};
    }
}

void FitRectKeepAspect(const Gdiplus::Rect& frame, Gdiplus::Rect* object, int alignment, int inset)
{
    if (!object)
        return;
    RECT f, o;
    RectToWinRect(frame, &f);
    RectToWinRect(*object, &o);
    FitRectKeepAspectRect(f, &o, alignment, inset);
    WinRectToRect(&o, object);
}

void TransformRect(Gdiplus::RectF* rect, const Gdiplus::Matrix* matrix)
{
    if (!rect || !matrix)
        return;
    // Two corners are enough for scaling and translation. A 90 degree rotation takes (0, 0)-(10,
    // 20) to (0, 0)-(-20, 10), so the resulting width is -20; callers that rotate must expect
    // negative sizes.
    Gdiplus::PointF corners[2] = {{rect->X, rect->Y}, {rect->X + rect->Width, rect->Y + rect->Height}};
    if (matrix->TransformPoints(corners, 2) != Gdiplus::Ok)
        return;
    *rect = Gdiplus::RectF(corners[0].X, corners[0].Y, corners[1].X - corners[0].X, corners[1].Y - corners[0].Y);
}

void TransformRect(Gdiplus::Rect* rect, const Gdiplus::Matrix* matrix)
{
    if (!rect || !matrix)
        return;
    Gdiplus::Point corners[2] = {{rect->X, rect->Y}, {rect->X + rect->Width, rect->Y + rect->Height}};
    if (matrix->TransformPoints(corners, 2) != Gdiplus::Ok)
        return;
    *rect = Gdiplus::Rect(corners[0].X, corners[0].Y, corners[1].X - corners[0].X, corners[1].Y - corners[0].Y);
}

// ---- exact text bounds -------------------------------------------------------------------

namespace {

std::wstring Widen(LPCSTR text)
{
    if (!text || !*text)
        return std::wstring();
    // A length of -1 makes the count include the terminating zero: "abc" gives 4, and the resize
    // below cuts it back to 3. When the conversion fails n is 0, the buffer holds one character
    // and the result is empty.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, w.data(), n);
    w.resize(w.size() - 1);
    return w;
}

}  // namespace

// Draws the text in black on a white scratch bitmap and scans for pixels that are no longer white,
// because MeasureString returns a layout box with room around the glyphs. Without an origin,
// graphics or font the result is an empty rectangle and nothing moves.
Gdiplus::RectF MeasureStringExact(Gdiplus::PointF* origin, Gdiplus::RectF* out, Gdiplus::Graphics* graphics,
                                  LPCSTR text, const Gdiplus::Font* font, const Gdiplus::StringFormat* format)
{
    Gdiplus::RectF result;
    if (!origin || !graphics || !font)
        return out ? *out = result : result;
    Gdiplus::StringFormat defaultFormat;
    const Gdiplus::StringFormat* fmt = format ? format : &defaultFormat;
    const INT hAlign = fmt->GetAlignment(), vAlign = fmt->GetLineAlignment();
    const std::wstring wide = Widen(text);

    Gdiplus::RectF layout;
    graphics->MeasureString(wide.c_str(), INT(wide.size()), font, *origin, fmt, &layout);
    // The added 1 rounds up before the truncation: a width of 20.4 gives 21 pixels, so a partly
    // covered last column still fits.
    const INT scratchW = INT(layout.Width + 1), scratchH = INT(layout.Height + 1);
    // The scratch bitmap has a margin of its own size on every side: where a platform
    // places the measured layout differently from the drawn text (centred or far text
    // at a point), the ink still lands on the scratch and is found.
    const INT bitmapW = scratchW * 3, bitmapH = scratchH * 3;
    INT minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    if (scratchW > 0 && scratchH > 0) {
        Gdiplus::Bitmap scratch(bitmapW, bitmapH, PixelFormat32bppARGB);
        {
            // The Graphics ends with this scope, so the drawing is finished before LockBits reads
            // the pixels.
            Gdiplus::Graphics g(&scratch);
            // Opaque white is the exact value the scan below compares with, so even a faint
            // antialiased edge counts as ink.
            g.Clear(Gdiplus::Color(0xFFFFFFFF));
            Gdiplus::SolidBrush black(Gdiplus::Color(0xFF000000));
            // Puts the layout's corner at (scratchW, scratchH). Centred text at X 100 with a
            // layout from 80 to 120 has scratchW 41 and is drawn at 100 - 80 + 41 = 61, so its
            // layout starts at 41.
            g.DrawString(wide.c_str(), INT(wide.size()), font,
                         Gdiplus::PointF(origin->X - layout.X + Gdiplus::REAL(scratchW),
                                         origin->Y - layout.Y + Gdiplus::REAL(scratchH)),
                         fmt, &black);
        }
        Gdiplus::Rect all(0, 0, bitmapW, bitmapH);
        Gdiplus::BitmapData data{};
        if (scratch.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
            for (INT y = 0; y < bitmapH; ++y) {
                const auto* row = reinterpret_cast<const Gdiplus::ARGB*>(static_cast<const BYTE*>(data.Scan0) +
                                                                         ptrdiff_t(y) * data.Stride);
                for (INT x = 0; x < bitmapW; ++x)
                    if (row[x] != 0xFFFFFFFF) {
                        // Columns and rows relative to the layout rectangle's corner.
                        minX = std::min(minX, x - scratchW), maxX = std::max(maxX, x - scratchW);
                        minY = std::min(minY, y - scratchH), maxY = std::max(maxY, y - scratchH);
                    }
            }
            scratch.UnlockBits(&data);
        }
    }
    // Also reached when the scratch could not be locked; *origin stays as it was.
    if (maxX == INT_MIN) {  // no ink: the layout as measured
        result = layout;
        return out ? *out = result : result;
    }
    // The distance between the first and last inked column or row: ink in columns 3 to 12 gives 9,
    // so the box's far edge lies on the last inked column, not after it.
    const Gdiplus::REAL inkW = Gdiplus::REAL(maxX - minX), inkH = Gdiplus::REAL(maxY - minY);
    // One axis: the box starts at the origin (near), half the ink before it (centre) or the
    // whole ink before it (far); the origin moves by what puts the ink's first column or
    // row at the box's start.
    auto place = [](INT align, Gdiplus::REAL& o, Gdiplus::REAL layoutStart, INT minInk, Gdiplus::REAL ink) {
        const Gdiplus::REAL box = align == Gdiplus::StringAlignmentCenter ? o - ink / 2
                                  : align == Gdiplus::StringAlignmentFar  ? o - ink
                                                                          : o;
        // Near alignment with the origin and the layout at 100 and the first ink in column 3: the
        // box starts at 100 and the origin moves to 97, so the ink begins at 97 + 3 = 100.
        o += box - (layoutStart + Gdiplus::REAL(minInk));
        return box;
    };
    const Gdiplus::REAL boxX = place(hAlign, origin->X, layout.X, minX, inkW);
    const Gdiplus::REAL boxY = place(vAlign, origin->Y, layout.Y, minY, inkH);
    result = Gdiplus::RectF(boxX, boxY, inkW, inkH);
    return out ? *out = result : result;
}

Gdiplus::RectF DrawTextBox(Gdiplus::RectF* out, Gdiplus::Graphics* graphics, LPCSTR text, const Gdiplus::Font* font,
                           Gdiplus::Point origin, const Gdiplus::StringFormat* format, Gdiplus::Color textColor,
                           Gdiplus::Color fillColor, Gdiplus::Color frameColor, int padLeft, int padRight,
                           int padTop, int padBottom, UINT flags)
{
    Gdiplus::StringFormat defaultFormat;
    const Gdiplus::StringFormat* fmt = format ? format : &defaultFormat;
    Gdiplus::PointF at(Gdiplus::REAL(origin.X), Gdiplus::REAL(origin.Y));
    Gdiplus::RectF box = MeasureStringExact(&at, nullptr, graphics, text, font, fmt);
    box.Width += Gdiplus::REAL(padLeft + padRight);
    box.Height += Gdiplus::REAL(padTop + padBottom);
    auto pad = [](INT align, Gdiplus::REAL& boxStart, Gdiplus::REAL& o, int before, int after) {
        if (align == Gdiplus::StringAlignmentCenter) {
            // Padding of 10 before and 4 after gives half = 7: the box starts 7 earlier and the
            // text moves 3 forward, which leaves the 10 in front of the ink.
            const int half = (before + after) / 2;
            boxStart -= Gdiplus::REAL(half);
            o -= Gdiplus::REAL(half - before);
        } else if (align == Gdiplus::StringAlignmentFar) {
            boxStart -= Gdiplus::REAL(before + after);
            o -= Gdiplus::REAL(after);
        } else {
            o += Gdiplus::REAL(before);
        }
    };
    pad(fmt->GetAlignment(), box.X, at.X, padLeft, padRight);
    pad(fmt->GetLineAlignment(), box.Y, at.Y, padTop, padBottom);
    if (graphics) {
        if (flags & TEXTBOX_FILL) {
            Gdiplus::SolidBrush fill(fillColor);
            graphics->FillRectangle(&fill, box);
        }
        if (flags & TEXTBOX_FRAME) {
            Gdiplus::Pen pen(frameColor, 1);
            graphics->DrawRectangle(&pen, box);
        }
        if ((flags & TEXTBOX_TEXT) && font) {
            const std::wstring wide = Widen(text);
            Gdiplus::SolidBrush brush(textColor);
            graphics->DrawString(wide.c_str(), INT(wide.size()), font, at, fmt, &brush);
        }
    }
    if (out)
        *out = box;
    return box;
}
