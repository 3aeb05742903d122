// The editor control's wave view: one lane per channel with its middle line, the selection's
// background, the wave as the lowest and highest sample of each column, the cursor; a drag
// with the left button selects; zoom to the selection, out, and back to the whole document.
#include <algorithm>

#include "VavComponents.h"
#include "VavEditor.h"
#include "VavPaint.h"

namespace vav {

namespace {

constexpr size_t kMinSpan = 16;          // frames across the view at the closest zoom
constexpr size_t kMaxColumnScan = 4096;  // frames looked at per column and channel

}  // namespace

void EditorControl::ViewSpan(long* first, long* frames) const
{
    const size_t total = m_doc.Frames();
    if (m_viewFrames == 0) {
        *first = 0;
        *frames = long(total);
    } else {
        *first = long(m_viewFirst);
        *frames = long(m_viewFrames);
    }
}

HRESULT EditorControl::Zoom(int how)
{
    if (!m_hasDoc) return S_FALSE;
    const size_t total = m_doc.Frames();
    long f = 0, n = 0;
    ViewSpan(&f, &n);
    size_t first = size_t(f), span = size_t(n);
    if (how > 0) {
        if (m_selEnd > m_selFirst) {
            first = m_selFirst;
            span = std::max(kMinSpan, m_selEnd - m_selFirst);
        } else {
            span = std::max(kMinSpan, span / 2);
            first = m_cursor > span / 2 ? m_cursor - span / 2 : 0;
        }
    } else if (how < 0) {
        const size_t centre = first + span / 2;
        span = span * 2;
        first = centre > span / 2 ? centre - span / 2 : 0;
    }
    if (how == 0 || span >= total) {
        m_viewFirst = m_viewFrames = 0;
    } else {
        m_viewFirst = std::min(first, total - span);
        m_viewFrames = span;
    }
    Invalidate();
    return S_OK;
}

size_t EditorControl::FrameAt(int x) const
{
    if (!m_hwnd) return 0;
    RECT rc;
    GetClientRect(m_hwnd, &rc);
    long first = 0, span = 0;
    ViewSpan(&first, &span);
    const int w = std::max(1, int(rc.right) - 2);
    x = std::clamp(x - 1, 0, w);
    return Clamp(long(first + LONGLONG(span) * x / w));
}

int EditorControl::XOf(size_t frame, int width) const
{
    long first = 0, span = 0;
    ViewSpan(&first, &span);
    if (span <= 0) return 0;
    return int((LONGLONG(frame) - first) * width / span);
}

void EditorControl::OnMouse(UINT msg, WPARAM wp, LPARAM lp)
{
    if (!m_hasDoc) return;
    const int x = short(LOWORD(lp));
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:   // the second press of a quick pair starts a drag as well
        SetCapture(m_hwnd);
        m_dragging = true;
        m_anchor = FrameAt(x);
        m_cursor = m_selFirst = m_selEnd = m_anchor;
        Redraw();
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:   // the selection ends where the button is let go, moves before it merged or not
        if (m_dragging && (msg == WM_LBUTTONUP || (wp & MK_LBUTTON))) {
            const size_t f = FrameAt(x);
            m_selFirst = std::min(m_anchor, f);
            m_selEnd = std::max(m_anchor, f);
            m_cursor = m_selFirst;
            Redraw();
        }
        if (msg == WM_LBUTTONUP && m_dragging) {
            m_dragging = false;
            ReleaseCapture();
        }
        break;
    default:
        break;
    }
}

void EditorControl::Paint(HDC dc, const RECT& rc)
{
    FillSolid(dc, rc, ViewColor(VAV_EDV_BACKCOLOR));
    const RECT inner = {rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    const int w = inner.right - inner.left, h = inner.bottom - inner.top;
    const int ch = m_doc.Channels();
    if (m_hasDoc && w > 0 && h > 0 && ch > 0) {
        long first = 0, span = 0;
        ViewSpan(&first, &span);
        // The selection's background.
        if (m_selEnd > m_selFirst) {
            const int x0 = std::max(0, XOf(m_selFirst, w)), x1 = std::min(w, std::max(XOf(m_selEnd, w), x0 + 1));
            if (x1 > x0) FillSolid(dc, {inner.left + x0, inner.top, inner.left + x1, inner.bottom}, ViewColor(VAV_EDV_SELECTCOLOR));
        }
        const int lane = h / ch;
        const COLORREF wave = ViewColor(VAV_EDV_WAVECOLOR);
        for (int c = 0; c < ch && lane > 0; ++c) {
            const int top = inner.top + c * lane, mid = top + lane / 2;
            FillSolid(dc, {inner.left, mid, inner.right, mid + 1}, ViewColor(VAV_EDV_GRIDCOLOR));
            if (span <= 0) continue;
            const int16_t* data = m_doc.Data();
            int prevLo = mid, prevHi = mid;
            for (int x = 0; x < w; ++x) {
                const size_t f0 = size_t(first + LONGLONG(span) * x / w);
                size_t f1 = size_t(first + LONGLONG(span) * (x + 1) / w);
                f1 = std::max(f1, f0 + 1);
                f1 = std::min(f1, m_doc.Frames());
                if (f0 >= f1) break;
                const size_t step = std::max<size_t>(1, (f1 - f0) / kMaxColumnScan);
                int lo = 32767, hi = -32768;
                for (size_t f = f0; f < f1; f += step) {
                    const int s = data[f * size_t(ch) + size_t(c)];
                    lo = std::min(lo, s);
                    hi = std::max(hi, s);
                }
                int yHi = mid - hi * (lane / 2 - 1) / 32768, yLo = mid - lo * (lane / 2 - 1) / 32768;
                // Joined to the column before, so a slow wave stays a line.
                yHi = std::min(yHi, prevLo);
                yLo = std::max(yLo, prevHi);
                prevLo = mid - lo * (lane / 2 - 1) / 32768;
                prevHi = mid - hi * (lane / 2 - 1) / 32768;
                FillSolid(dc, {inner.left + x, std::min(yHi, yLo), inner.left + x + 1, std::max(yHi, yLo) + 1}, wave);
            }
        }
        const int cx = XOf(m_cursor, w);
        if (cx >= 0 && cx <= w)
            FillSolid(dc, {inner.left + std::min(cx, w - 1), inner.top, inner.left + std::min(cx, w - 1) + 1, inner.bottom},
                      ViewColor(VAV_EDV_CURSORCOLOR));
    }
    FrameSolid(dc, rc, ViewColor(VAV_EDV_FRAMECOLOR));
}

}  // namespace vav
