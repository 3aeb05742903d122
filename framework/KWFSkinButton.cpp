/*
 * Draws an owner-drawn button from a picture strip that holds the normal, hot and pressed faces
 * side by side; the disabled face is a greyed copy of the normal one. Loading cuts the strip into
 * m_states, reads layout values from the string resource with the strip's id, and builds the
 * regions that later shape the window. OnDrawItem then picks one state and paints parent
 * background, face, overlay, text and focus mark in that order. The hover and timer handlers
 * change the hover flag or blink phase and call Redraw, which drops the cached picture and
 * invalidates. In nine-grid mode the faces are composed again at every size change, while link
 * mode paints text without any face.
 */
#include "KWFSkinButton.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "KWFDefaultGuiFont.h"
#include "KWFUxTheme.h"
#include "KWFVisualManager.h"
#include "res/KWFResource.h"

using namespace Gdiplus;

IMPLEMENT_DYNCREATE(CKWFSkinButton, CButton)

namespace {

// Clears the pointer as well, so that a second call, or a later test for null, sees that the
// object is gone.
template <class T> void SafeDelete(T*& p)
{
    delete p;
    p = nullptr;
}

// The shown pixels of a bitmap: neither the key colour nor fully transparent. A greyed or
// composed image has its key pixels turned transparent, and those must stay cut too.
Region* BuildShownRegion(Bitmap* bmp, ARGB key)
{
    // The caller owns the returned region. A missing or zero-sized bitmap, or one that cannot be
    // locked, gives an empty region and not null.
    auto* region = new Region;
    region->MakeEmpty();
    if (!bmp || bmp->GetWidth() == 0 || bmp->GetHeight() == 0)
        return region;
    const INT w = (INT)bmp->GetWidth(), h = (INT)bmp->GetHeight();
    Rect all(0, 0, w, h);
    BitmapData data{};
    // Locking as 32-bit ARGB lets GDI+ convert other pixel formats, so the loop below can compare
    // whole pixels with the key.
    if (bmp->LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok)
        return region;
    // Rows with the same runs as the row above extend its rectangles (the middle rows of a
    // stretched picture are all alike): far fewer pieces for the region.
    std::vector<std::pair<INT, INT>> runs, open;
    INT openTop = 0;
    // Closes the band of equal rows that began at openTop: each run becomes one rectangle reaching
    // down to the row before bottom.
    auto flush = [&](INT bottom) {
        for (const auto& r : open)
            region->Union(Rect(r.first, openTop, r.second - r.first, bottom - openTop));
    };
    for (INT y = 0; y < h; y++) {
        const auto* row = reinterpret_cast<const ARGB*>(static_cast<const BYTE*>(data.Scan0) + (INT_PTR)y * data.Stride);
        // Collects the shown runs of this row as pairs of start and exclusive end. If pixels 2, 3
        // and 4 are shown, the pair is (2, 5) and the rectangle is 3 wide.
        runs.clear();
        INT x = 0;
        while (x < w) {
            while (x < w && (row[x] == key || (row[x] >> 24) == 0))
                x++;
            INT start = x;
            while (x < w && !(row[x] == key || (row[x] >> 24) == 0))
                x++;
            if (x > start)
                runs.emplace_back(start, x);
        }
        // A row that differs from the open band ends it and starts a new one. Rows without shown
        // pixels have no runs, so a gap closes the band above it in the same way.
        if (runs != open) {
            flush(y);
            open = runs;
            openTop = y;
        }
    }
    // The last band has no differing row after it, so it must be closed here or the bottom of the
    // picture would be missing from the region.
    flush(h);
    bmp->UnlockBits(&data);
    return region;
}

// Returns a new bitmap that the caller owns. Source-copy mode writes the alpha values as they are,
// where the default mode would blend them with the empty target.
Bitmap* CutBitmap(Bitmap* source, const Rect& r)
{
    auto* out = new Bitmap(r.Width, r.Height, PixelFormat32bppARGB);
    Graphics g(out);
    g.SetCompositingMode(CompositingModeSourceCopy);
    g.DrawImage(source, Rect(0, 0, r.Width, r.Height), r.X, r.Y, r.Width, r.Height, UnitPixel);
    return out;
}

// The right and bottom edges are outside, so a point on the border of two adjoining rectangles
// belongs to just one of them.
bool PtIn(const Rect& r, const Point& p)
{
    return p.X >= r.X && p.Y >= r.Y && p.X < r.X + r.Width && p.Y < r.Y + r.Height;
}

}  // namespace

// Leaves the overlay alone: loading stores the new overlays before it calls this for the faces,
// and freeing them here would lose them.
void SkinStateImages::FreeImages()
{
    SafeDelete(image);
    for (auto*& p : parts)
        SafeDelete(p);
    SafeDelete(region);
}

CKWFSkinButton::CKWFSkinButton()
{
    m_states[STATE_DISABLED].textColor = 0xFF808080;   // greyed, and still seen on the greyed picture
}

CKWFSkinButton::~CKWFSkinButton()
{
    // FreeImages does not cover the overlays, so they are deleted separately.
    for (auto& s : m_states) {
        s.FreeImages();
        SafeDelete(s.overlay);
    }
    SafeDelete(m_pStrip);
    SafeDelete(m_pOverlay);
    SafeDelete(m_pRegion);
    SafeDelete(m_pFont);
    SafeDelete(m_pFamily);
}

// Finds the first occurrence of key, skips it and one separator character of any kind, and reads 2
// or 4 integers (count must be one of these). With key "NT", the text "NT=10,5,80,20" yields 10,
// 5, 80 and 20. On failure values stays untouched, so callers can fall back to defaults.
bool CKWFSkinButton::ReadSkinKey(LPCSTR text, LPCSTR key, int count, int* values)
{
    if (!text || !key || !*key)
        return false;
    const char* at = std::strstr(text, key);
    if (!at)
        return false;
    at += std::strlen(key);
    // With the key at the very end of the text, stepping over a separator would move past the
    // terminating zero.
    if (!*at)
        return false;
    at++;  // the separator
    int v[4] = {};
    char tail = 0;
    int got = count == 4 ? std::sscanf(at, "%d,%d,%d,%d%c", &v[0], &v[1], &v[2], &v[3], &tail)
                         : std::sscanf(at, "%d,%d%c", &v[0], &v[1], &tail);
    // A following ",n" means the value list does not have the expected shape.
    if (got < count || (got > count && tail == ','))
        return false;
    for (int i = 0; i < count; i++)
        values[i] = v[i];
    return true;
}

// Numbers the parts row by row, 0 at the top left and 8 at the bottom right; 9 means that the
// point lies in none of them.
int CKWFSkinButton::HitTestNineGrid(const SkinStateImages& state, const Point& pt)
{
    for (int i = 0; i < 9; i++)
        if (PtIn(state.source[i], pt))
            return i;
    return 9;
}

void CKWFSkinButton::LoadImages(UINT overlayId, UINT stripId, UINT mode)
{
    LoadImagesFromResource(overlayId, stripId, mode, "PNG", "PNG");
}

void CKWFSkinButton::LoadBitmapImages(UINT overlayId, UINT stripId, UINT mode)
{
    LoadImagesFromResource(overlayId, stripId, mode, RT_BITMAP, RT_BITMAP);
}

// Replaces the strip, the faces and, when overlayId is not 0, the overlays, then derives layout
// and regions from them. The order matters: faces first, since ApplySkinText needs imageRect and
// the nine-grid cut needs the finished images.
void CKWFSkinButton::LoadImagesFromResource(UINT overlayId, UINT stripId, UINT mode, LPCSTR stripType,
                                            LPCSTR overlayType)
{
    // The ids are remembered only while not blinking. StartBlinking sets the phase before it loads
    // its alternates, so StopBlinking can still find the regular pictures here.
    if (m_nBlinkPhase == 0) {
        m_nStripId = stripId;
        m_nOverlayId = overlayId;
        m_nReloadKind = stripType == RT_BITMAP ? 1 : 2;
    }
    m_nMode = mode;
    SafeDelete(m_pStrip);
    m_pStrip = new ResBitmap(AfxGetResourceHandle(), stripId, stripType);
    SafeDelete(m_pOverlay);
    if (overlayId) {
        m_pOverlay = new ResBitmap(AfxGetResourceHandle(), overlayId, overlayType);
        const INT ow = (INT)m_pOverlay->GetWidth() / 3, oh = (INT)m_pOverlay->GetHeight();
        // The states' old overlays go first.
        for (auto& s : m_states)
            SafeDelete(s.overlay);
        // Each state gets a third of the overlay strip. An overlay narrower than 3 pixels is
        // replaced by one-pixel bitmaps, so that the later drawing code still has an object to
        // work with.
        for (int i = 0; i < 3; i++)
            m_states[i].overlay = ow > 0 ? CutBitmap(m_pOverlay, Rect(i * ow, 0, ow, oh))
                                         : new Bitmap(1, 1, PixelFormat32bppARGB);
        m_states[3].overlay = ow > 0 ? CreateGrayedBitmap(m_states[0].overlay, Color(m_keyLow), Color(m_keyHigh))
                                     : new Bitmap(1, 1, PixelFormat32bppARGB);
    }
    // The three faces have equal width: a 240 by 32 strip gives faces of 80 by 32. When the strip
    // is too narrow or did not load, the width is 0 and the previous faces stay in place.
    const INT w = (INT)m_pStrip->GetWidth() / 3, h = (INT)m_pStrip->GetHeight();
    if (w <= 0)
        return;
    const UINT place = m_nMode & MODE_PLACEMENT;
    // Placement 1 draws the face at its own size, so the window is resized to match it.
    if (place == 1 && m_hWnd)
        SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The disabled state must come last, because it is greyed from the image that the first pass
    // has stored in m_states[0].
    for (int i = 0; i < 4; i++) {
        SkinStateImages& s = m_states[i];
        s.FreeImages();
        if (i < 3) {
            s.imageRect = Rect(i * w, 0, w, h);
            s.image = CutBitmap(m_pStrip, s.imageRect);
        } else {
            s.imageRect = m_states[0].imageRect;
            s.image = CreateGrayedBitmap(m_states[0].image, Color(m_keyLow), Color(m_keyHigh));
        }
        // For the nine-grid the region depends on the composed size, so ComposeNineGrid builds it
        // instead.
        if (place != PLACE_NINEGRID)
            s.region = BuildShownRegion(s.image, m_keyLow);
    }
    CString text;
    {
        char buf[1024] = "";
        // A strip without a string resource leaves the text empty, and ApplySkinText then uses its
        // defaults throughout.
        if (::LoadStringA(AfxGetResourceHandle(), stripId, buf, sizeof buf) > 0)
            text = buf;
    }
    ApplySkinText(text, overlayId != 0);
    if (place == PLACE_NINEGRID) {
        for (auto& s : m_states) {
            const INT iw = (INT)s.image->GetWidth(), ih = (INT)s.image->GetHeight();
            // The outer columns and rows take a third, rounded down, and the middle takes the
            // rest. A face of 80 by 32 is cut into columns of 26, 28 and 26 and rows of 10, 12 and
            // 10.
            const INT cw = iw / 3, ch = ih / 3;
            const INT xs[3] = {0, cw, iw - cw}, ws[3] = {cw, iw - 2 * cw, cw};
            const INT ys[3] = {0, ch, ih - ch}, hs[3] = {ch, ih - 2 * ch, ch};
            for (int r = 0; r < 3; r++)
                for (int c = 0; c < 3; c++) {
                    s.source[r * 3 + c] = Rect(xs[c], ys[r], ws[c], hs[r]);
                    s.parts[r * 3 + c] = CutBitmap(s.image, s.source[r * 3 + c]);
                }
        }
        ComposeNineGrid();
    } else {
        UpdateWindowRegionUnion();
    }
    EnsureFamily();
    Redraw();
}

void CKWFSkinButton::EnsureFamily()
{
    // Without the system's sans-serif fonts there is no generic family: no family, no text.
    if (!m_pFamily)
        if (const FontFamily* generic = FontFamily::GenericSansSerif())
            m_pFamily = generic->Clone();
}

// Fills in text rectangle, overlay centre and focus rectangle for each state, in coordinates of a
// single face, not of the strip. Hot and pressed text rectangles fall back to the normal one,
// while overlay and focus fall back to defaults computed from the face size. The disabled state
// copies the normal values.
void CKWFSkinButton::ApplySkinText(LPCSTR text, bool hasOverlay)
{
    int v[4];
    const Rect& n = m_states[0].imageRect;
    static const char* const kText[3] = {"NT", "HT", "PT"};
    static const char* const kFocus[3] = {"NF", "HF", "PF"};
    static const char* const kOver[3] = {"NO", "HO", "PO"};
    // Without "NT" the text gets the full width and the middle half of the height: for a face of
    // 80 by 32 that is y = 8 and height 16.
    m_states[0].textRect = ReadSkinKey(text, "NT", 4, v) ? Rect(v[0], v[1], v[2], v[3])
                                                         : Rect(n.X, n.Y + n.Height / 4, n.Width, n.Height / 2);
    for (int i = 1; i < 3; i++)
        m_states[i].textRect = ReadSkinKey(text, kText[i], 4, v) ? Rect(v[0], v[1], v[2], v[3]) : m_states[0].textRect;
    m_states[3].textRect = m_states[0].textRect;
    if (hasOverlay) {
        for (int i = 0; i < 3; i++) {
            // imageRect lies in the strip, so i face widths are subtracted to get back to face
            // coordinates. For the pressed face with width 80, 160 + 40 - 160 gives 40, the
            // centre.
            const Rect& r = m_states[i].imageRect;
            m_states[i].overlayPoint = ReadSkinKey(text, kOver[i], 2, v)
                                           ? Point(v[0], v[1])
                                           : Point(r.X + r.Width / 2 - i * r.Width, r.Y + r.Height / 2);
        }
        m_states[3].overlayPoint = m_states[0].overlayPoint;
    }
    for (int i = 0; i < 3; i++) {
        const Rect& r = m_states[i].imageRect;
        // The default focus rectangle keeps 4 pixels off every edge: 80 by 32 gives (4, 4) with a
        // size of 72 by 24.
        m_states[i].focusRect = ReadSkinKey(text, kFocus[i], 4, v)
                                    ? Rect(v[0], v[1], v[2], v[3])
                                    : Rect(r.X - i * r.Width + 4, r.Y + 4, r.Width - 8, r.Height - 8);
    }
    m_states[3].focusRect = m_states[0].focusRect;
}

// Rebuilds each face at the client size from its nine parts. The parts keep the original pixels,
// so this can run again for any size although s.image is replaced each time. It does nothing
// before a nine-grid skin is loaded, which matters because OnSize may call it early.
void CKWFSkinButton::ComposeNineGrid()
{
    SkinStateImages& s0 = m_states[0];
    if (!s0.parts[0])
        return;
    CRect client(0, 0, 0, 0);
    if (m_hWnd)
        GetClientRect(&client);
    // The target never gets smaller than the outer columns and rows together, so the corners
    // cannot overlap.
    const INT tw = std::max((INT)client.Width(), s0.source[0].Width + s0.source[2].Width);
    const INT th = std::max((INT)client.Height(), s0.source[0].Height + s0.source[6].Height);
    for (auto& s : m_states) {
        if (!s.parts[0])
            continue;
        SafeDelete(s.image);
        SafeDelete(s.region);
        s.image = new Bitmap(tw, th, PixelFormat32bppARGB);
        const INT lw = s.source[0].Width, rw = s.source[2].Width, th0 = s.source[1].Height, bh = s.source[7].Height;
        // Corners keep their size and the middle takes up the difference: columns of 26, 28 and 26
        // in a client width of 200 become 26, 148 and 26, starting at 0, 26 and 174.
        const INT xs[3] = {0, lw, tw - rw}, ws[3] = {lw, tw - lw - rw, rw};
        const INT ys[3] = {0, th0, th - bh}, hs[3] = {th0, th - th0 - bh, bh};
        ImageAttributes attr;
        // Key-coloured pixels are not drawn, so they stay transparent in the new bitmap and
        // BuildShownRegion cuts them out. Nearest-neighbour scaling keeps the key from mixing with
        // its neighbours into colours that would no longer match.
        attr.SetColorKey(Color(m_keyLow), Color(m_keyHigh));
        Graphics g(s.image);
        g.SetInterpolationMode(InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(PixelOffsetModeHalf);
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) {
                const int i = r * 3 + c;
                s.dest[i] = Rect(xs[c], ys[r], ws[c], hs[r]);
                // At the minimum size the middle column or row has no extent and is left out.
                if (ws[c] <= 0 || hs[r] <= 0)
                    continue;
                INT sw = s.source[i].Width, sh = s.source[i].Height;
                // A middle part is stretched from all but its last source row or column, so 12
                // source rows supply 11. A part of one pixel keeps it, as nothing would be left to
                // draw.
                if (r == 1 && sh > 1)
                    sh--;
                if (c == 1 && sw > 1)
                    sw--;
                g.DrawImage(s.parts[i], s.dest[i], 0, 0, sw, sh, UnitPixel, &attr);
            }
        s.region = BuildShownRegion(s.image, m_keyLow);
    }
    UpdateWindowRegionUnion();
}

// Joins the regions of the four states into one. OnDrawItem uses it for the plain placements, so
// the window keeps the same shape when the state changes.
void CKWFSkinButton::UpdateWindowRegionUnion()
{
    SafeDelete(m_pRegion);
    m_pRegion = new Region;
    m_pRegion->MakeEmpty();
    for (auto& s : m_states)
        if (s.region)
            m_pRegion->Union(s.region);
}

// Gives the target rectangle of a face of iw by ih within the item. Placement 0 centres it: a face
// of 80 by 32 in an item of 100 by 40 starts at (10, 4). Values 4 to 6 fit it with its aspect
// ratio kept.
Rect CKWFSkinButton::PlacedRect(const Rect& item, int iw, int ih) const
{
    switch (m_nMode & MODE_PLACEMENT) {
    case 0: return Rect(item.X + (item.Width - iw) / 2, item.Y + (item.Height - ih) / 2, iw, ih);
    case 1: return Rect(item.X, item.Y, iw, ih);
    case 2: return Rect(item.Width - iw, item.Height - ih, iw, ih);
    case 4: case 5: case 6: {
        Rect r(0, 0, iw, ih);
        const UINT place = m_nMode & MODE_PLACEMENT;
        FitRectKeepAspect(item, &r, place == 4 ? 1 : place == 5 ? 0 : 2, 0);
        return r;
    }
    default: return item;  // 3 stretched, 7 nine-grid
    }
}

// Converts a rectangle from face coordinates to the composed face; ComposeNineGrid must have
// filled in s.dest before. A rectangle whose corners lie in different parts grows with the middle.
// With columns 26, 28, 26 and a client width of 200, x = 4 and width 72 become x = 4 and width
// 192, so the right margin stays 4.
Rect CKWFSkinButton::MapSkinRectToNineGrid(const Rect& rect, const SkinStateImages& s) const
{
    Rect r = rect;
    if (rect.X > s.source[5].X)
        r.X += s.dest[5].X - s.source[5].X;
    if (rect.Y > s.source[7].Y)
        r.Y += s.dest[7].Y - s.source[7].Y;
    const int tl = HitTestNineGrid(s, Point(rect.X, rect.Y));
    if (HitTestNineGrid(s, Point(rect.X + rect.Width, rect.Y)) != tl)
        r.Width += s.dest[4].Width - s.source[4].Width;
    if (HitTestNineGrid(s, Point(rect.X, rect.Y + rect.Height)) != tl)
        r.Height += s.dest[4].Height - s.source[4].Height;
    return r;
}

// Corner points only move with their part, others are scaled within it. If the middle column grows
// from 28 to 56, x = 40 becomes 26 + 14 * 2 = 54, again the centre of the 108 wide face. Points
// outside all parts come back unchanged.
Point CKWFSkinButton::MapSkinPointToNineGrid(const Point& pt, const SkinStateImages& s) const
{
    const int part = HitTestNineGrid(s, pt);
    if (part > 8)
        return pt;
    const Rect& src = s.source[part];
    const Rect& dst = s.dest[part];
    const bool corner = part == 0 || part == 2 || part == 6 || part == 8;
    const REAL sx = corner || src.Width == 0 ? 1.0f : (REAL)dst.Width / src.Width;
    const REAL sy = corner || src.Height == 0 ? 1.0f : (REAL)dst.Height / src.Height;
    return Point(dst.X + (INT)((pt.X - src.X) * sx), dst.Y + (INT)((pt.Y - src.Y) * sy));
}

void CKWFSkinButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    CGdiPlusDoubleBuffering::DrawItem(item);
}

void CKWFSkinButton::OnDrawItem(Graphics* g, const Rect& item, UINT, UINT, UINT itemState, ULONG_PTR)
{
    // The parent's background goes first, as key-coloured and transparent pixels of the face let
    // it show through. The HDC must be released before g is used again.
    HDC hdc = g->GetHDC();
    DrawParentBackground(m_hWnd, hdc, nullptr);
    g->ReleaseHDC(hdc);

    // Blinking outranks everything, even the disabled state; after it come disabled, pressed and
    // hover.
    int index = STATE_NORMAL;
    if (m_nBlinkPhase == 1)
        index = STATE_NORMAL;
    else if (m_nBlinkPhase == 2)
        index = STATE_HOT;
    else if (itemState & ODS_DISABLED)
        index = STATE_DISABLED;
    else if (itemState & ODS_SELECTED)
        index = STATE_PRESSED;
    else if (m_bHover)
        index = STATE_HOT;
    SkinStateImages& st = m_states[index];
    const UINT place = m_nMode & MODE_PLACEMENT;
    const bool nine = place == PLACE_NINEGRID;
    Matrix placeMatrix;
    if (!m_bLinkMode && st.image) {
        if (place >= 8)
            return;
        const INT iw = (INT)st.image->GetWidth(), ih = (INT)st.image->GetHeight();
        const Rect placed = PlacedRect(item, iw, ih);
        // Maps face pixels to the item. The scale applies before the shift, because GDI+ puts each
        // added step in front by default. A nine-grid face already has its final size, so the
        // matrix stays the identity there.
        if (!nine && iw > 0 && ih > 0) {
            placeMatrix.Translate((REAL)placed.X, (REAL)placed.Y);
            placeMatrix.Scale((REAL)placed.Width / iw, (REAL)placed.Height / ih);
        }
        // Works on a copy, since the transformation must not alter the stored region, which stays
        // in face coordinates for the next paint.
        Region* wr = (nine ? st.region : m_pRegion) ? (nine ? st.region : m_pRegion)->Clone() : nullptr;
        if (wr) {
            if (!nine)
                wr->Transform(&placeMatrix);
            // An empty region would make the whole window invisible, so it is not set. After a
            // successful SetWindowRgn the system owns the handle; only on failure must it be
            // deleted here.
            if (!wr->IsEmpty(g)) {
                HRGN rgn = wr->GetHRGN(g);
                if (rgn && !::SetWindowRgn(m_hWnd, rgn, FALSE))
                    ::DeleteObject(rgn);
            }
            delete wr;
        }
        ImageAttributes attr;
        attr.SetColorKey(Color(m_keyLow), Color(m_keyHigh));
        if (m_bInactiveLook && index == STATE_NORMAL) {
            REAL add = 0;
            if (CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance())
                add = (REAL)(vm->GetCaptionBrightness(m_nLookSelector != 0) * 0.01);
            // Turns the colours into grey by weighted sum and adds the brightness to each channel:
            // pure red becomes 0.3, and a brightness value of 20 raises that to 0.5. Alpha is
            // kept.
            ColorMatrix cm = {{{0.3f, 0.3f, 0.3f, 0, 0},
                               {0.59f, 0.59f, 0.59f, 0, 0},
                               {0.11f, 0.11f, 0.11f, 0, 0},
                               {0, 0, 0, 1, 0},
                               {add, add, add, 0, 1}}};
            attr.SetColorMatrix(&cm);
        }
        Bitmap* toDraw = st.image;
        Bitmap* composite = nullptr;
        // Here the overlay is drawn into a copy of the face and so is scaled along with it. The
        // copy keeps st.image free of the overlay for later paints.
        if ((m_nMode & MODE_OVERLAY_IN_IMAGE) && st.overlay) {
            composite = st.image->Clone(0, 0, iw, ih, PixelFormat32bppARGB);
            Graphics cg(composite);
            const INT ow = (INT)st.overlay->GetWidth(), oh = (INT)st.overlay->GetHeight();
            cg.DrawImage(st.overlay, Rect(st.overlayPoint.X - ow / 2, st.overlayPoint.Y - oh / 2, ow, oh), 0, 0, ow,
                         oh, UnitPixel, &attr);
            toDraw = composite;
        }
        g->DrawImage(toDraw, placed, 0, 0, iw, ih, UnitPixel, &attr);
        delete composite;
        // Otherwise the overlay keeps its own size and only its centre point follows the placement
        // of the face.
        if (!(m_nMode & MODE_OVERLAY_IN_IMAGE) && st.overlay) {
            Point p = st.overlayPoint;
            if (nine)
                p = MapSkinPointToNineGrid(p, st);
            else
                placeMatrix.TransformPoints(&p, 1);
            ImageAttributes oattr;
            oattr.SetColorKey(Color(m_keyLow), Color(m_keyHigh));
            const INT ow = (INT)st.overlay->GetWidth(), oh = (INT)st.overlay->GetHeight();
            g->DrawImage(st.overlay, Rect(p.X - ow / 2, p.Y - oh / 2, ow, oh), 0, 0, ow, oh, UnitPixel, &oattr);
        }
    }
    DrawText(g, item, st, nine, placeMatrix);

    if ((itemState & ODS_FOCUS) && m_bOwnFocus && !m_bLinkMode) {
        Rect fr = nine ? MapSkinRectToNineGrid(st.focusRect, st) : st.focusRect;
        if (!nine)
            TransformRect(&fr, &placeMatrix);
        Pen pen(Color(m_focusColor), 1.0f);
        if (m_bFocusEllipse) {
            pen.SetDashStyle(DashStyleDash);
            g->DrawEllipse(&pen, fr);
        } else {
            pen.SetDashStyle(DashStyleDot);
            g->DrawRectangle(&pen, fr);
        }
    }
}

// Tries ever shorter beginnings with three dots, so "Settings" becomes "Setting...", then
// "Settin...", until one is narrower than width. If even one letter with dots is too wide, the
// full text is returned; a text of one character is never shortened.
std::wstring CKWFSkinButton::FitWithEllipsis(Graphics* g, const std::wstring& text, const Font* font,
                                             const StringFormat& format, REAL width)
{
    RectF box;
    g->MeasureString(text.c_str(), (INT)text.size(), font, PointF(0, 0), &format, &box);
    if (box.Width < width || text.size() < 2)
        return text;
    for (size_t n = text.size() - 1; n >= 1; n--) {
        std::wstring cand = text.substr(0, n) + L"...";
        g->MeasureString(cand.c_str(), (INT)cand.size(), font, PointF(0, 0), &format, &box);
        if (box.Width < width)
            return cand;
    }
    return text;
}

void CKWFSkinButton::DrawText(Graphics* g, const Rect& item, SkinStateImages& st, bool nine, const Matrix& place)
{
    CString text;
    GetWindowText(text);
    // A skin can suppress the caption of a state by giving its text rectangle a width or height of
    // 0.
    if (text.IsEmpty() || (!m_bLinkMode && (st.textRect.Width == 0 || st.textRect.Height == 0)))
        return;
    if (m_nTextContrast >= 0 && m_nTextContrast <= 12) {
        g->SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
        g->SetTextContrast((UINT)m_nTextContrast);
    }
    SolidBrush brush(Color(st.textColor));
    StringFormat format(StringFormat::GenericDefault());
    format.SetHotkeyPrefix(HotkeyPrefixShow);
    format.SetLineAlignment(StringAlignmentCenter);
    int align = m_nTextAlign;
    if (align < 0) {
        // BS_CENTER consists of the BS_LEFT and BS_RIGHT bits together, so the masked style is
        // compared as a whole. No bit set also means centred.
        const DWORD style = GetStyle() & (BS_LEFT | BS_RIGHT | BS_CENTER);
        align = style == BS_LEFT ? 0 : style == BS_RIGHT ? 2 : 1;
    }
    format.SetAlignment(align == 0 ? StringAlignmentNear : align == 2 ? StringAlignmentFar : StringAlignmentCenter);
    RectF layout;
    if (m_bLinkMode) {
        layout = RectF((REAL)item.X, (REAL)item.Y, (REAL)item.Width, (REAL)item.Height);
        // The link font is built once and kept in m_pFont. It takes the family of the default GUI
        // font, but the pixel height of the window's own font when that is known: an lfHeight of
        // -13 gives 13.
        if (!m_pFont) {
            HFONT hf = (HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0);
            Font* base = nullptr;
            CKWFFontTool::CreateGdipFont(0, 0, KWFGetDefaultGuiFont(), &base);
            if (base) {
                FontFamily own;
                const bool hasOwn = base->GetFamily(&own) == Ok && own.GetLastStatus() == Ok;
                const FontFamily* fam = hasOwn ? &own : FontFamily::GenericSansSerif();
                if (fam) {
                    const INT styles[3] = {FontStyleBold | FontStyleUnderline, FontStyleUnderline, FontStyleBold};
                    INT style = base->GetStyle();
                    // Takes the first style that the family offers, as a GDI+ font cannot be made
                    // with a style its family lacks.
                    for (INT s : styles)
                        if (fam->IsStyleAvailable(s)) {
                            style = s;
                            break;
                        }
                    REAL size = base->GetSize();
                    if (hf) {
                        LOGFONTA lf{};
                        if (::GetObjectA(hf, sizeof lf, &lf) && lf.lfHeight)
                            size = (REAL)abs(lf.lfHeight);
                    }
                    m_pFont = new Font(fam, size, style, UnitPixel);
                }
                delete base;
            }
        }
    } else {
        Rect r = nine ? MapSkinRectToNineGrid(st.textRect, st) : st.textRect;
        if (!nine)
            TransformRect(&r, &place);
        layout = RectF((REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height);
        // A missing font is sized from the text rectangle of the state being drawn, 2 pixels less
        // than its height: 16 gives a 14 pixel font. It is then kept for the other states too.
        if (!m_pFont) {
            EnsureFamily();
            if (m_pFamily)
                m_pFont = new Font(m_pFamily, (REAL)std::max(1, r.Height - 2), m_fontStyle, UnitPixel);
        }
    }
    if (!m_pFont || m_pFont->GetLastStatus() != Ok)
        return;
    // Code page 1252 has one byte per character, so the byte length is also the number of wide
    // characters needed.
    std::wstring wide(text.GetLength(), L'\0');
    if (!wide.empty())
        ::MultiByteToWideChar(1252, 0, text, text.GetLength(), &wide[0], (int)wide.size());
    const std::wstring shown = m_bEllipsis ? FitWithEllipsis(g, wide, m_pFont, format, layout.Width) : wide;
    if (m_bLinkMode) {
        g->DrawString(shown.c_str(), (INT)shown.size(), m_pFont, layout, &format, &brush);
    } else {
        // Anchors the text at a point, the left edge, centre or right edge of the rectangle, so
        // GDI+ neither wraps nor clips it there. The link text above is laid out within the item
        // instead.
        const REAL x = align == 0 ? layout.X : align == 2 ? layout.X + layout.Width : layout.X + layout.Width / 2;
        g->DrawString(shown.c_str(), (INT)shown.size(), m_pFont, PointF(x, layout.Y + layout.Height / 2), &format, &brush);
    }
}

// The phase is set before loading, so that the alternates do not overwrite the remembered ids.
// Without altStripId the button blinks between the normal and hot faces it already has. Without a
// window no timer starts.
void CKWFSkinButton::StartBlinking(UINT altOverlayId, UINT altStripId, UINT periodMs, LPCSTR stripType,
                                   LPCSTR overlayType)
{
    m_nBlinkPhase = 1;
    if (altStripId) {
        LoadImagesFromResource(altOverlayId, altStripId, m_nMode, stripType, overlayType);
        m_bAlternatesLoaded = TRUE;
    }
    if (m_hWnd)
        SetTimer(BLINK_TIMER, periodMs, nullptr);
    Redraw();
}

void CKWFSkinButton::StopBlinking()
{
    if (m_hWnd)
        KillTimer(BLINK_TIMER);
    // Resetting the phase comes before the reload, which thereby counts as a regular load.
    // Pictures are reloaded only if alternates had replaced them.
    m_nBlinkPhase = 0;
    if (m_bAlternatesLoaded && m_nReloadKind) {
        m_bAlternatesLoaded = FALSE;
        if (m_nReloadKind == 1)
            LoadBitmapImages(m_nOverlayId, m_nStripId, m_nMode);
        else
            LoadImages(m_nOverlayId, m_nStripId, m_nMode);
    }
    Redraw();
}

// Switches to link mode and drops the font so that DrawText builds the link font. A null pointer
// or white selects the default: black for normal, a blue for hot, and the hot colour for pressed.
void CKWFSkinButton::SetTextColors(const COLORREF* normal, const COLORREF* hot, const COLORREF* pressed)
{
    m_bLinkMode = TRUE;
    m_bOwnFocus = FALSE;
    m_bFocusEllipse = FALSE;
    SafeDelete(m_pFont);
    static HCURSOR s_hand = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(IDC_KWF_HAND));
    m_hCursor = s_hand;
    auto argb = [](COLORREF c) { return Color::MakeARGB(255, GetRValue(c), GetGValue(c), GetBValue(c)); };
    m_states[0].textColor = normal && *normal != 0xFFFFFF ? argb(*normal) : 0xFF000000;
    m_states[1].textColor = hot && *hot != 0xFFFFFF ? argb(*hot) : 0xFF0000CD;
    m_states[2].textColor = pressed && *pressed != 0xFFFFFF ? argb(*pressed) : m_states[1].textColor;
    Redraw();
}

void CKWFSkinButton::SetUrl(bool enable, LPCSTR address)
{
    m_bOpenOnClick = enable;
    // Enabled with an empty address, the click handler takes the caption as the address.
    m_strUrl = enable && address ? address : "";
}

void CKWFSkinButton::SetToolTip(UINT stringId, bool active)
{
    CString text;
    text.LoadString(stringId);
    SetToolTipText(text, active);
}

void CKWFSkinButton::SetToolTipText(LPCSTR text, bool active)
{
    // The old tooltip window goes first, since the member can hold just one. An empty text ends
    // here without a new one.
    if (m_toolTip.m_hWnd)
        m_toolTip.DestroyWindow();
    if (!text || !*text)
        return;
    m_strToolTip = text;
    m_bToolTipActive = active;
    // A button that is not on the screen yet gets its tooltip when the mouse first rests on it
    // (the hover makes the tooltip anew in any case).
    if (!m_hWnd || !IsWindowVisible() || !m_toolTip.Create(this))
        return;
    CRect rc;
    GetClientRect(&rc);
    m_toolTip.AddTool(this, m_strToolTip, &rc, 1);
    // A quarter of the screen width, 480 for 1920 pixels; setting a maximum also lets long tips
    // wrap into several lines.
    m_toolTip.SetMaxTipWidth(::GetSystemMetrics(SM_CXFULLSCREEN) / 4);
    m_toolTip.Activate(active);
}

// The flag makes OnSize keep this font, where other fonts are dropped so that DrawText can make
// one to fit.
void CKWFSkinButton::SetButtonFont(CFont* font)
{
    SafeDelete(m_pFamily);
    SafeDelete(m_pFont);
    m_pFont = CreateFontFromCFont(font);
    m_bFontByCaller = TRUE;
}

// A call that repeats the present state returns early, before the selector is stored or anything
// is redrawn.
void CKWFSkinButton::SetActiveLook(bool active, int selector)
{
    if (m_bInactiveLook == (BYTE)!active)
        return;
    m_bInactiveLook = !active;
    m_nLookSelector = selector;
    Redraw();
}

// The cache goes before the invalidation, so that the next paint cannot reuse it. Without a window
// only the cache is dropped.
void CKWFSkinButton::Redraw()
{
    FreeCache();
    if (m_hWnd)
        Invalidate(TRUE);
}

// The owner-draw style is what makes the system send draw requests for this button. The font
// starts out as that of the parent.
void CKWFSkinButton::PreSubclassWindow()
{
    ModifyStyle(0, BS_OWNERDRAW);
    ModifyStyleEx(0, WS_EX_TRANSPARENT);
    if (CWnd* parent = GetParent()) {
        HFONT hf = (HFONT)parent->SendMessage(WM_GETFONT);
        SafeDelete(m_pFont);
        m_pFont = CreateFontFromHFont(hf);
    }
    CButton::PreSubclassWindow();
}

BOOL CKWFSkinButton::PreTranslateMessage(MSG* pMsg)
{
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    // The tooltip control learns of mouse messages only through this relay. Without a visual
    // manager tooltips count as switched on.
    if (m_toolTip.m_hWnd && (!vm || vm->m_bToolTips))
        m_toolTip.RelayEvent(pMsg);
    return CButton::PreTranslateMessage(pMsg);
}

BOOL CKWFSkinButton::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT r = 0;
    // The buffering base sees each message first, and one that it handles goes no further.
    if (CGdiPlusDoubleBuffering::OnWndMsg(m_hWnd, message, &r)) {
        if (pResult)
            *pResult = r;
        return TRUE;
    }
    // The comparison must happen before the base class stores the new text. An unchanged caption
    // causes no redraw.
    if (message == WM_SETTEXT) {
        CString cur;
        GetWindowText(cur);
        if (cur != (LPCSTR)lParam)
            Redraw();
    } else if (message == WM_SETFONT && wParam) {
        SafeDelete(m_pFamily);
        SafeDelete(m_pFont);
        m_pFont = CreateFontFromHFont((HFONT)wParam);
    }
    return CButton::OnWndMsg(message, wParam, lParam, pResult);
}

void CKWFSkinButton::OnMouseMove(UINT nFlags, CPoint point)
{
    Default();
    // Tracking lasts until the mouse leaves, so it is requested once per visit and not on every
    // move. The hover time of 1 ms makes the hot state appear almost at once.
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof tme;
        tme.dwFlags = TME_LEAVE | TME_HOVER;
        tme.hwndTrack = m_hWnd;
        tme.dwHoverTime = 1;
        m_bTracking = ::TrackMouseEvent(&tme) ? TRUE : FALSE;
    }
    if (m_hCursor)
        ::SetCursor(m_hCursor);
    (void)nFlags;
    (void)point;
}

void CKWFSkinButton::OnMouseHover(UINT, CPoint)
{
    m_bHover = TRUE;
    Redraw();
    if (!m_strToolTip.IsEmpty()) {
        // The copy is needed because SetToolTipText assigns to m_strToolTip while still reading
        // from the text it was given.
        CString text = m_strToolTip;
        SetToolTipText(text, m_bToolTipActive != 0);
    }
}

void CKWFSkinButton::OnMouseLeave()
{
    m_bTracking = FALSE;
    m_bHover = FALSE;
    Redraw();
}

void CKWFSkinButton::OnLButtonDown(UINT, CPoint)
{
    // Comes before Default, as the button control may paint its pressed state from within that
    // call and must not find the old cache.
    Redraw();
    if (m_bOpenOnClick) {
        // A caption taken as address is stored, so later clicks use it without reading the window
        // text again.
        if (m_strUrl.IsEmpty())
            GetWindowText(m_strUrl);
        if (!m_strUrl.IsEmpty())
            ::ShellExecuteA(nullptr, "open", m_strUrl, nullptr, nullptr, SW_SHOW);
    }
    Default();
}

void CKWFSkinButton::OnLButtonUp(UINT, CPoint)
{
    Redraw();
    Default();
}

void CKWFSkinButton::OnSize(UINT, int, int)
{
    Default();
    // A font derived from the text rectangle no longer fits after a resize; DrawText makes a new
    // one at the next paint.
    if (!m_bFontByCaller)
        SafeDelete(m_pFont);
    if (m_toolTip.m_hWnd) {
        CRect rc;
        GetClientRect(&rc);
        m_toolTip.SetToolRect(this, 1, &rc);
    }
    if ((m_nMode & MODE_PLACEMENT) == PLACE_NINEGRID)
        ComposeNineGrid();
}

void CKWFSkinButton::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == BLINK_TIMER) {
        // Alternates between phase 1, the normal face, and phase 2, the hot face. Other timers
        // just pass on to Default.
        m_nBlinkPhase = m_nBlinkPhase == 1 ? 2 : 1;
        Redraw();
    }
    Default();
}

BOOL CKWFSkinButton::OnClicked()
{
    return FALSE;  // the parent still receives the click
}

BEGIN_MESSAGE_MAP(CKWFSkinButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEHOVER()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()
