// The timeline's painting: brushes, button faces, the mode button, and the picture drawn into
// the double buffer.
#include <shlwapi.h>

#include <algorithm>
#include <string>

#include "KWFFontTool.h"
#include "KWFResource.h"
#include "KWFTimeline.h"

using namespace Gdiplus;

namespace {

// Pixels of exactly this colour are left out when DrawButtons paints a face, because it sets the
// same value as lower and upper colour key.
const ARGB kMagenta = 0xFFFF00FF;

// Converts with code page 1252 whatever the system's own code page is, so the same bytes give the
// same characters on every machine.
std::wstring Widen(LPCSTR text)
{
    // With length -1 the count includes the terminator: "x12" gives n = 4 and a string of 3
    // characters. A failed call gives 0 and an empty text gives 1; both end as an empty string.
    int n = MultiByteToWideChar(1252, 0, text, -1, nullptr, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    // The fourth character written is the terminator, which falls on the wide string's own
    // terminator, so w.size() stays 3.
    if (n > 1)
        MultiByteToWideChar(1252, 0, text, -1, &w[0], n);
    return w;
}

// The two formats keep red and blue at opposite ends: 0xFFFF0000 (opaque red) becomes 0x000000FF.
// The alpha is lost, so a caller that needs it must take it from the ARGB value, as GetHighlight
// does.
COLORREF ToColorRef(ARGB c)
{
    return RGB((c >> 16) & 255, (c >> 8) & 255, c & 255);
}

Color FromSys(int index)
{
    COLORREF c = GetSysColor(index);
    return Color(255, GetRValue(c), GetGValue(c), GetBValue(c));
}

// A 1-pixel frame on the outermost pixels: dark 3D shadow left and top, light 3D bottom and right.
void SunkenFrame(Graphics* g, const TLRect& r)
{
    // With fewer than two pixels in either direction the dark and the light edge would fall on the
    // same line.
    if (r.width < 2 || r.height < 2)
        return;
    SolidBrush dark(FromSys(COLOR_3DDKSHADOW));
    SolidBrush light(FromSys(COLOR_3DLIGHT));
    g->FillRectangle(&dark, r.x, r.y, r.width, 1);
    g->FillRectangle(&dark, r.x, r.y, 1, r.height);
    // The light edges come after the dark ones and therefore win the two shared corners, top right
    // and bottom left.
    g->FillRectangle(&light, r.x, r.Bottom() - 1, r.width, 1);
    g->FillRectangle(&light, r.Right() - 1, r.y, 1, r.height);
}

// Where the application's font comes from: its default GUI font record until the
// application offers its own accessor.
const KWFFontRecord& TimelineFontRecord()
{
    // Shared by all callers and filled on the first call; as long as `filled` stays zero, each
    // further call asks for the font again.
    static KWFFontRecord record = {};
    if (!record.filled)
        CKWFFontTool::GetDefaultGuiFont(record);
    return record;
}

}  // namespace

// ---- brushes ---------------------------------------------------------------------------------

CKWFTimeline::TLBrush::TLBrush(ARGB colour) : kind(0), fore(colour), back(colour) {}

// Kind 1 is a hatch with two colours; kind 0, from the one-colour constructor, is a solid fill
// that carries the same colour in both fields.
CKWFTimeline::TLBrush::TLBrush(int style, ARGB foreColour, ARGB backColour)
    : kind(1), hatchStyle(style), fore(foreColour), back(backColour)
{
}

// Copies the description but not the two cached GDI+ brushes. Each object creates and deletes its
// own; a copied pointer would be deleted twice.
CKWFTimeline::TLBrush::TLBrush(const TLBrush& o) : kind(o.kind), hatchStyle(o.hatchStyle), fore(o.fore), back(o.back) {}

CKWFTimeline::TLBrush& CKWFTimeline::TLBrush::operator=(const TLBrush& o)
{
    if (this != &o) {
        // The cached brushes still show the old colours, so they go before the new description
        // arrives; the next GetBrush or GetHighlight builds them again.
        Reset();
        kind = o.kind;
        hatchStyle = o.hatchStyle;
        fore = o.fore;
        back = o.back;
    }
    return *this;
}

CKWFTimeline::TLBrush::~TLBrush()
{
    Reset();
}

// Must also be called after a direct change of kind, hatchStyle, fore or back, since existing
// brushes are not compared with these fields. Calling it twice is harmless because the pointers
// are null after the first call.
void CKWFTimeline::TLBrush::Reset()
{
    delete m_brush;
    delete m_highlight;
    m_brush = m_highlight = nullptr;
}

// Creates the brush at the first request and keeps it. The object stays its owner: the pointer is
// valid until Reset, an assignment from another brush or the destructor, and callers must not
// delete it.
Brush* CKWFTimeline::TLBrush::GetBrush()
{
    if (!m_brush) {
        // 0 to 52 are the hatch styles GDI+ knows; a number outside, say 60, is drawn as style 52.
        if (kind == 1)
            m_brush = new HatchBrush((HatchStyle)std::clamp(hatchStyle, 0, 52), Color(fore), Color(back));
        else
            m_brush = new SolidBrush(Color(fore));
    }
    return m_brush;
}

// Returns a solid brush in a shifted shade of the base colour, cached and owned like the one from
// GetBrush. A hatch takes its background colour as the base.
Brush* CKWFTimeline::TLBrush::GetHighlight()
{
    if (!m_highlight) {
        ARGB base = kind == 1 ? back : fore;
        COLORREF c = ToColorRef(base);
        WORD hue = 0, lum = 0, sat = 0;
        ColorRGBToHLS(c, &hue, &lum, &sat);
        // Luminance runs from 0 to 240 here. Up to 200 the colour is lightened by half of the
        // remaining range, above that it is darkened, because a nearly white colour could not get
        // visibly lighter. Pure red has 120 and turns light red; white has 240 and turns grey.
        COLORREF h = ColorAdjustLuma(c, lum <= 200 ? 500 : -500, TRUE);
        m_highlight = new SolidBrush(Color((BYTE)(base >> 24), GetRValue(h), GetGValue(h), GetBValue(h)));
    }
    return m_highlight;
}

// The brush follows from the id, not from the place in the list, so a range keeps its colour when
// others are removed. Without brushes of its own the control repeats 16 palette entries: id 18
// gets entry 2. The remainder is taken before abs, so even the smallest int gives a valid index.
CKWFTimeline::TLBrush& CKWFTimeline::RangeBrush(int id)
{
    if (m_rangeBrushes.empty())
        return m_paletteBrushes[(size_t)std::abs(id % 16)];
    return m_rangeBrushes[(size_t)std::abs(id % (int)m_rangeBrushes.size())];
}

// ---- pictures --------------------------------------------------------------------------------

void CKWFTimeline::LoadPictures()
{
    // Makes a repeated call possible without leaking. It also deletes the faces of the mode
    // button, which are not resource pictures, so MakeModeButton has to run after this method; it
    // needs m_font from here as well.
    FreePictures();
    HMODULE module = AfxGetResourceHandle();
    for (int i = 0; i < BTN_COUNT; ++i) {
        // An id of 0 means no picture: the faces stay null and DrawButtons passes over the button.
        UINT id = m_settings.buttonImages[i];
        if (!id)
            continue;
        ResBitmap strip(module, id, "PNG");
        // The strip holds three faces side by side: 66 x 20 pixels give faces of 22 x 20. Pixels
        // left over by the division are ignored.
        const int faceW = (int)strip.GetWidth() / 3, faceH = (int)strip.GetHeight();
        if (faceW <= 0 || faceH <= 0)
            continue;
        for (int f = 0; f < 3; ++f)
            m_faces[i][f] = strip.Clone(Rect(f * faceW, 0, faceW, faceH), PixelFormat32bppARGB);
        // Index 3 is the greyed face, derived from face 0, so the picture strip doesn't need to
        // contain it.
        m_faces[i][3] = CreateGrayedBitmap(m_faces[i][0], Color(kMagenta), Color(kMagenta));
        // Sets the size from the picture; the position is reset to 0, 0, so the buttons have to be
        // placed again after loading.
        m_buttons[i].rect = Rect(0, 0, faceW, faceH);
    }
    // Index 0 is the texture for the focused control, index 1 the one without focus; DrawMainArea
    // picks between them.
    UINT textures[2] = {m_settings.textureFocus, m_settings.texture};
    for (int t = 0; t < 2; ++t) {
        ResBitmap bmp(module, textures[t], "PNG");
        if (bmp.GetWidth() == 0)
            continue;
        m_textureBitmaps[t] = bmp.Clone(0, 0, (INT)bmp.GetWidth(), (INT)bmp.GetHeight(), PixelFormat32bppARGB);
        // The height of the focus texture counts for both: DrawMainArea and DrawRange derive their
        // geometry from it, so the second picture should be equally high.
        if (t == 0)
            m_textureHeight = (int)bmp.GetHeight();
    }
    if (m_textureBitmaps[0])
        m_textureFocus = new TextureBrush(m_textureBitmaps[0], WrapModeTile);
    if (m_textureBitmaps[1])
        m_texture = new TextureBrush(m_textureBitmaps[1], WrapModeTile);
    for (int c = 0; c < CURSOR_COUNT; ++c)
        m_cursors[c] = LoadCursor(module, MAKEINTRESOURCE(m_settings.cursors[c]));
    // One record feeds all three 8-point fonts, so the GDI font that DrawTitle measures with
    // corresponds to the GDI+ font it draws with.
    const KWFFontRecord& record = TimelineFontRecord();
    CKWFFontTool::CreateGdipFontPoints(0, 8, record, &m_font);
    CKWFFontTool::CreateGdipFontPoints(0, 8, record, &m_boldFont, FW_BOLD);
    CKWFFontTool::CreateFontPoints(0, 8, record, &m_gdiFont);
}

// Each pointer is set to null after its delete, so the method can run again, and the painting
// methods can test for a missing picture or font.
void CKWFTimeline::FreePictures()
{
    for (auto& faces : m_faces)
        for (Bitmap*& b : faces) {
            delete b;
            b = nullptr;
        }
    delete m_textureFocus;
    delete m_texture;
    m_textureFocus = m_texture = nullptr;
    for (Bitmap*& b : m_textureBitmaps) {
        delete b;
        b = nullptr;
    }
    delete m_font;
    delete m_boldFont;
    delete m_gdiFont;
    m_font = m_boldFont = nullptr;
    m_gdiFont = nullptr;
    delete m_markerRegion;
    m_markerRegion = nullptr;
    // Cursors loaded from resources are shared: nothing to free.
}

// Sizes the mode button so that the longest entry of the mode menu fits, then draws its faces in
// memory. Depends on the client width, so a new width needs a new call.
void CKWFTimeline::MakeModeButton()
{
    CRect client;
    GetClientRect(&client);
    // Leaves a margin of 4 pixels on both sides: a client width of 400 gives 396. Below 8 pixels
    // the result stays at 4.
    const int stripRight = 4 + std::max(0, (int)client.Width() - 8);
    const int stripTop = 22;
    // Measuring needs a Graphics but no real surface, so one pixel is enough.
    Bitmap scratch(1, 1, PixelFormat32bppARGB);
    Graphics g(&scratch);
    StringFormat format;
    // Far alignment in both directions pins every entry's lower right corner to the same point, so
    // the union of the boxes grows to the left and upwards.
    format.SetAlignment(StringAlignmentFar);
    format.SetLineAlignment(StringAlignmentFar);
    CMenu menu;
    RectF all;
    bool any = false;
    if (m_font && menu.LoadMenu(IDR_KWF_TL_MODE_MENU))
        if (CMenu* popup = menu.GetSubMenu(0))
            for (UINT i = 0; i < popup->GetMenuItemCount(); ++i) {
                CString text;
                popup->GetMenuString(i, text, MF_BYPOSITION);
                PointF at(REAL(stripRight - 1), REAL(stripTop - 5));
                RectF ink;
                MeasureStringExact(&at, &ink, &g, text, m_font, &format);
                if (!any)
                    all = ink;
                else
                    RectF::Union(all, all, ink);
                any = true;
            }
    // Without a font or menu texts a fixed box is used. With stripRight = 396 it starts as 336, 6,
    // 60 x 11 and becomes 308, 0, 88 x 17 after the padding below.
    if (!any)
        all = RectF(REAL(stripRight - 60), REAL(stripTop - 16), 60, 11);
    // 28 and 6 are the sums of the paddings 7 + 21 and 3 + 3 that DrawButtons passes for the text;
    // they must change together. Moving X and Y back by the same amounts keeps the right and
    // bottom edges in place.
    all.X -= 28;
    all.Width += 28;
    all.Y -= 6;
    all.Height += 6;
    Rect r;
    RectFToRect(all, &r, true);
    m_modeRect = r;
    m_buttons[BTN_MODE].rect = r;
    static const ARGB fills[3] = {0xFFEDF9DB, 0xFFF4CFA3, 0xFFF4CFA3};
    for (int f = 0; f < 3; ++f) {
        delete m_faces[BTN_MODE][f];
        // A bitmap needs at least one pixel in each direction.
        Bitmap* face = new Bitmap(std::max(1, r.Width), std::max(1, r.Height), PixelFormat32bppARGB);
        Graphics fg(face);
        SolidBrush fill{Color(fills[f])};
        fg.FillRectangle(&fill, 0, 0, r.Width, r.Height);
        Pen frame(Color(m_settings.labelFrame), 1);
        // The pen also covers the end coordinates, so without the -1 the right and bottom lines
        // would lie outside the bitmap.
        fg.DrawRectangle(&frame, 0, 0, r.Width - 1, r.Height - 1);
        SolidBrush ink{Color(m_settings.labelText)};
        // The arrow stands in the padding right of the text: in a face of 88 x 17 it starts at x =
        // 74, y = 5 and is 7 pixels wide and high.
        const int tx = r.Width - 14, ty = (r.Height - 7) / 2;
        Point tri[3] = {Point(tx, ty), Point(tx + 7, ty), Point(tx + 3, ty + 7)};
        fg.FillPolygon(&ink, tri, 3);
        m_faces[BTN_MODE][f] = face;
    }
    delete m_faces[BTN_MODE][3];
    m_faces[BTN_MODE][3] = CreateGrayedBitmap(m_faces[BTN_MODE][0], Color(kMagenta), Color(kMagenta));
}

// ---- painting --------------------------------------------------------------------------------

RectF CKWFTimeline::LabelBox(Graphics* g, LPCSTR text, Point origin, int hAlign, int vAlign, ARGB fill,
                             ARGB textColour, ARGB frame, bool draw)
{
    StringFormat format;
    format.SetAlignment((StringAlignment)hAlign);
    format.SetLineAlignment((StringAlignment)vAlign);
    RectF box;
    // With `draw` false no Graphics is handed over, so the call serves to get the size of the box,
    // as DrawTitle does.
    DrawTextBox(&box, draw ? g : nullptr, text, m_font, origin, &format, Color(textColour), Color(fill), Color(frame),
                2, 2, 2, 2, TEXTBOX_FILL | TEXTBOX_FRAME | TEXTBOX_TEXT);
    return box;
}

void CKWFTimeline::OnDraw(Graphics* g, const Rect& client)
{
    // The background is painted even before a layout or font exists; the early return below would
    // otherwise leave old pixels in the buffer.
    g->FillRectangle(m_settings.background.GetBrush(), client);
    if (m_mainArea.width <= 0 || !m_font)
        return;
    g->SetTextRenderingHint(TextRenderingHintSingleBitPerPixelGridFit);
    // The order is the stacking order: ranges cover the main area's texture, and the position
    // marker comes last so that no range hides it.
    DrawTitle(g, client);
    DrawButtons(g);
    DrawStrip(g);
    DrawMainArea(g);
    DrawLabels(g);
    DrawRanges(g);
    DrawPosition(g);
}

void CKWFTimeline::DrawTitle(Graphics* g, const Rect& client)
{
    if (m_settings.text.IsEmpty())
        return;
    // A formatted zero stands in for the position label, which DrawPosition puts at the left end
    // of the same line.
    CString zero = FormatTime(0);
    RectF label = LabelBox(g, zero, Point(0, 0), StringAlignmentNear, StringAlignmentNear, 0, 0, 0, false);
    int reserve = (int)label.Width;
    if (m_buttons[BTN_MODE].visible) {
        RectF probe;
        PointF at(0, 0);
        MeasureStringExact(&at, &probe, g, "Delete-Mode", m_font);
        reserve = std::max(reserve, (int)probe.Width + 28);
    }
    // The title is centred, so the wider neighbour is reserved on both sides. A client width of
    // 600 and a reserve of 90 leave 600 - 28 - 180 = 392 pixels.
    int width = client.Width - 28 - 2 * reserve;
    // A negative width would turn into a huge unsigned number in the call below.
    if (width < 0)
        width = client.Width;
    char path[MAX_PATH * 2] = {};
    // Works on a copy because PathCompactPath shortens the text in place; it expects a buffer of
    // at least MAX_PATH characters.
    lstrcpynA(path, m_settings.text, sizeof path);
    if (HDC dc = ::GetDC(m_hWnd)) {
        // PathCompactPath measures with the font selected in the DC, hence the GDI font here. The
        // old object is selected again before the DC is released.
        HGDIOBJ old = SelectObject(dc, m_gdiFont ? (HFONT)m_gdiFont->GetSafeHandle() : GetStockObject(DEFAULT_GUI_FONT));
        PathCompactPathA(dc, path, (UINT)width);
        SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
    }
    StringFormat format;
    format.SetAlignment(StringAlignmentCenter);
    format.SetLineAlignment(StringAlignmentFar);
    DrawTextBox(nullptr, g, path, m_font, Point(m_strip.x + m_strip.width / 2, m_strip.y - 5), &format,
                Color(m_settings.titleText), Color(m_settings.titleFill), Color(m_settings.titleFrame), 3, 3, 3, 3,
                TEXTBOX_FILL | TEXTBOX_FRAME | TEXTBOX_TEXT);
}

void CKWFTimeline::DrawButtons(Graphics* g)
{
    ImageAttributes key;
    key.SetColorKey(Color(kMagenta), Color(kMagenta));
    for (int i = 0; i < BTN_COUNT; ++i) {
        const TimelineToolButton& b = m_buttons[i];
        // The two zoom buttons are left out here even when they are visible.
        if (!b.visible || i == BTN_ZOOM_OUT || i == BTN_ZOOM_IN)
            continue;
        // One button of the sound pair is drawn at a time: BTN_SOUND_OFF while muted, BTN_SOUND_ON
        // otherwise.
        if ((i == BTN_SOUND_ON && m_muted) || (i == BTN_SOUND_OFF && !m_muted))
            continue;
        // The state is the face index; a value outside 0 to 3 would read past the array.
        Bitmap* face = m_faces[i][std::clamp(b.state, 0, 3)];
        if (!face)
            continue;
        g->DrawImage(face, b.rect, 0, 0, (INT)face->GetWidth(), (INT)face->GetHeight(), UnitPixel, &key);
        if (i == BTN_SPEED && m_boldFont) {
            CString text;
            // A speed value of 4 reads "x1/4" with the divisor set and "x4" without.
            text.Format(m_speedDivisor ? "x1/%d" : "x%d", m_speedValue);
            StringFormat format;
            format.SetAlignment(StringAlignmentCenter);
            format.SetLineAlignment(StringAlignmentCenter);
            // A text wider than the face runs over its edges instead of being wrapped or cut.
            format.SetFormatFlags(StringFormatFlagsNoWrap | StringFormatFlagsNoClip);
            std::wstring w = Widen(text);
            SolidBrush ink{Color(m_settings.buttonText)};
            g->DrawString(w.c_str(), (INT)w.size(), m_boldFont,
                          RectF(REAL(b.rect.X), REAL(b.rect.Y), REAL(b.rect.Width), REAL(b.rect.Height)), &format,
                          &ink);
        } else if (i == BTN_MODE) {
            StringFormat format;
            format.SetAlignment(StringAlignmentNear);
            format.SetLineAlignment(StringAlignmentNear);
            CString text = m_deleteMode ? "Löschmodus" : "Kopiermodus";
            // Fill, frame and arrow are already part of the face made by MakeModeButton, so just
            // the text is requested here.
            DrawTextBox(nullptr, g, text, m_font, Point(b.rect.X, b.rect.Y), &format, Color(m_settings.buttonText),
                        Color(0), Color(0), 7, 21, 3, 3, TEXTBOX_TEXT);
        }
    }
}

void CKWFTimeline::DrawStrip(Graphics* g)
{
    const TLRect& s = m_strip;
    SolidBrush white{Color(0xFFFFFFFF)};
    g->FillRectangle(&white, s.x, s.y, s.width, s.height);
    SolidBrush black{Color(0xFF000000)};
    g->FillRectangle(&black, s.x, s.y + s.height / 2, s.width, 1);
    TLRect box = GetViewBox();
    // A local brush: its GDI+ objects live for this one paint.
    TLBrush red(0xFFFF0000);
    if (m_boxZone == 1 || (m_drag == DRAG_BOX && m_boxZone == 1)) {
        g->FillRectangle(red.GetHighlight(), box.x, box.y, box.width, box.height);
    } else if (m_boxZone == 0 || m_boxZone == 2) {
        g->FillRectangle(red.GetHighlight(), box.x, box.y, box.width, box.height);
        SolidBrush green{Color(0xFF90EE90)};
        // Zone 0 marks the left end of the box and zone 2 the right end, 10 pixels wide or the
        // whole box if it is narrower. A box from 50 to 130 gets its right mark at 120.
        int ex = m_boxZone == 0 ? box.x : box.Right() - std::min(10, box.width);
        g->FillRectangle(&green, ex, box.y, std::min(10, box.width), box.height);
    } else {
        g->FillRectangle(red.GetBrush(), box.x, box.y, box.width, box.height);
    }
    // Drawn last so that the box cannot cover the frame.
    SunkenFrame(g, s);
}

void CKWFTimeline::DrawMainArea(Graphics* g)
{
    const TLRect& m = m_mainArea;
    g->FillRectangle(m_settings.mainArea.GetBrush(), m.x, m.y, m.width, m.height);
    const int k = m_textureHeight;
    // Both texture rows must fit with more than 10 pixels between them: a height of 8 needs an
    // area of at least 27. DrawRange repeats this test and must stay in step with it.
    if (m.height > 2 * k + 10) {
        TextureBrush* tex = m_focused ? m_textureFocus : m_texture;
        if (tex) {
            const TLTime axis = m_axisEnd - m_axisStart, win = m_winEnd - m_winStart;
            // The texture widens with the zoom: an axis of 60 s with a window of 15 s gives a
            // factor of 4. An empty axis or window falls back to 1, which avoids a division by
            // zero.
            const REAL stretch = (axis > 0 && win > 0) ? REAL((double)axis / (double)win) : REAL(1);
            for (int row = 0; row < 2; ++row) {
                const int y = row == 0 ? m.y + 1 : m.Bottom() - 1 - k;
                // The brush keeps its transform between rows and paints, so without the reset the
                // offsets would add up.
                tex->ResetTransform();
                tex->TranslateTransform(REAL(m.x + 1), REAL(y));
                // GDI+ puts the newer transform in front, so the scale acts before the shift and
                // the texture starts at the area's left edge for every factor.
                tex->ScaleTransform(std::min(stretch, REAL(1000)), 1);
                g->FillRectangle(tex, m.x + 1, y, std::max(0, m.width - 2), k);
            }
        }
    }
    SunkenFrame(g, m);
}

void CKWFTimeline::DrawLabels(Graphics* g)
{
    const int y = m_mainArea.Bottom() + 4;
    m_labelRects[0] = LabelBox(g, FormatTime(m_winStart), Point(m_mainArea.x, y), StringAlignmentNear,
                               StringAlignmentNear, m_settings.labelFill, m_settings.labelText, m_settings.labelFrame,
                               true);
    // Aligned to the right, so that the label grows inwards from the last pixel column of the main
    // area.
    m_labelRects[1] = LabelBox(g, FormatTime(m_winEnd), Point(m_mainArea.Right() - 1, y), StringAlignmentFar,
                               StringAlignmentNear, m_settings.labelFill, m_settings.labelText, m_settings.labelFrame,
                               true);
    if (m_toolTip.m_hWnd)
        for (int i = 0; i < 2; ++i) {
            Rect r;
            // The label's width depends on its text, so the tooltip area is updated at each paint.
            RectFToRect(m_labelRects[i], &r, true);
            RECT wr = {r.X, r.Y, r.X + r.Width, r.Y + r.Height};
            m_toolTip.SetToolRect(this, i == 0 ? TOOL_LEFT : TOOL_RIGHT, &wr);
        }
}

void CKWFTimeline::DrawRange(Graphics* g, const TimelineRange& range, bool framed)
{
    const TLRect& m = m_mainArea;
    const int k = m_textureHeight;
    // Between the texture rows a range leaves one pixel free on both sides: with y = 40, height
    // 100 and k = 8 the upper row ends at 48 and the range starts at 50. If the rows don't fit,
    // the range takes the full height.
    const bool rows = m.height > 2 * k + 10;
    const int top = rows ? m.y + k + 2 : m.y;
    const int bottom = rows ? m.Bottom() - k - 2 : m.Bottom();
    // TimeToX limits both ends to the window, so a range partly in view is cut at the edge, and
    // one wholly outside gets width 0 and is skipped below.
    const int x1 = TimeToX(range.start, m, m_winStart, m_winEnd);
    const int x2 = TimeToX(range.end, m, m_winStart, m_winEnd);
    const Rect r(x1, top, std::max(0, x2 - x1), std::max(0, bottom - top));
    if (r.Width <= 0 || r.Height <= 0)
        return;
    // Half a pixel larger at top and bottom, so that the gradient doesn't start over on the first
    // or last pixel row.
    const RectF gradientBox(REAL(r.X), REAL(r.Y) - 0.5f, REAL(r.Width), REAL(r.Height) + 1);
    // While playing or paused, ranges are plain grey, without selection frame or hover mark.
    if (m_playState != TL_STOPPED) {
        LinearGradientBrush grey(gradientBox, Color(0xFF808080), Color(0xFFD3D3D3), LinearGradientModeVertical);
        g->FillRectangle(&grey, r);
        return;
    }
    TLBrush brush = RangeBrush(range.id);  // a copy: its own brushes
    if (brush.kind == 1) {
        // Ties the hatch pattern to the range's corner, so it moves along with the range instead
        // of sliding beneath it.
        g->SetRenderingOrigin(r.X, r.Y);
        g->FillRectangle(brush.GetBrush(), r);
    } else {
        LinearGradientBrush fill(gradientBox, Color(brush.fore), Color(0xFFD3D3D3), LinearGradientModeVertical);
        g->FillRectangle(&fill, r);
    }
    if (framed && r.Width > 3 && r.Height > 3) {
        // A 3-pixel pen reaches one pixel to either side of its path. For x = 10 and width 20 the
        // path runs from 11 to 28 and covers 10 to 29, exactly the range.
        Rect fr(r.X + 1, r.Y + 1, r.Width - 3, r.Height - 3);
        if (brush.kind == 1) {
            Pen pen(Color(brush.fore), 3);
            g->DrawRectangle(&pen, fr);
        } else {
            LinearGradientBrush edge(gradientBox, Color(0xFFFFFFFF), Color(brush.fore), LinearGradientModeVertical);
            Pen pen(&edge, 3);
            g->DrawRectangle(&pen, fr);
        }
    }
    // TL_PART_NONE is -1 and must be ruled out before the part serves as an index into `hit`. The
    // mark is left out during drags.
    if (range.id == m_hoverId && m_hoverPart != TL_PART_NONE && m_drag == DRAG_NONE) {
        const TLRect& h = range.hit[m_hoverPart];
        Pen pen(Color(0xFFFF00FF), 3);
        g->DrawRectangle(&pen, Rect(h.x, top + 1, std::max(1, h.width), std::max(1, r.Height - 3)));
    }
}

void CKWFTimeline::DrawRanges(Graphics* g)
{
    // The selected and the dragged range are held back here and drawn later, so that they lie on
    // top where ranges overlap.
    for (const TimelineRange& r : m_ranges)
        if (r.id != m_selected && r.id != m_dragId)
            DrawRange(g, r, false);
    if (const TimelineRange* sel = FindRange(m_selected))
        if (sel->id != m_dragId)
            DrawRange(g, *sel, true);
    if (m_drag == DRAG_CREATE) {
        TimelineRange c;
        // The preview isn't in m_ranges yet; m_nextId gives it a colour through RangeBrush.
        c.id = m_nextId;
        // The mouse may have moved to the left of the press, so the two times are put in order
        // first.
        c.start = std::min(m_createPressSnapped, m_createEnd);
        c.end = std::max(m_createPressSnapped, m_createEnd);
        DrawRange(g, c, true);
    }
    if (const TimelineRange* d = FindRange(m_dragId))
        DrawRange(g, *d, true);
}

void CKWFTimeline::DrawPosition(Graphics* g)
{
    if (m_position == TL_INVALID_TIME)
        return;
    const TLRect& m = m_mainArea;
    const TLRect& s = m_strip;
    // TimeToX would place a position outside the window on its nearest edge and so show a wrong
    // time; the strip has the same test against the axis.
    if (m_position >= m_winStart && m_position <= m_winEnd) {
        const int x = TimeToX(m_position, m, m_winStart, m_winEnd);
        SolidBrush marker{Color(m_settings.mainMarker)};
        // The line spans the gap between the tips of the two triangles, which reach 6 pixels into
        // the area from top and bottom.
        g->FillRectangle(&marker, x, m.y + 6, 1, std::max(0, m.height - 12));
        Point top[3] = {Point(x - 4, m.y - 2), Point(x + 5, m.y - 2), Point(x, m.y + 6)};
        Point bottom[3] = {Point(x - 4, m.Bottom() + 2), Point(x + 5, m.Bottom() + 2), Point(x, m.Bottom() - 6)};
        g->FillPolygon(&marker, top, 3);
        g->FillPolygon(&marker, bottom, 3);
    }
    if (m_position >= m_axisStart && m_position <= m_axisEnd) {
        const int x = TimeToX(m_position, s, m_axisStart, m_axisEnd);
        SolidBrush marker{Color(m_settings.stripMarker)};
        Point tri[3] = {Point(x - 5, s.y - 2), Point(x + 5, s.y - 2), Point(x, s.Bottom() + 2)};
        g->FillPolygon(&marker, tri, 3);
    }
    // Drawn even when the position lies outside the visible window. Its lower edge is on the
    // title's line, in the space DrawTitle keeps free.
    m_labelRects[2] = LabelBox(g, FormatTime(m_position), Point(s.x, s.y - 5), StringAlignmentNear, StringAlignmentFar,
                               m_settings.positionFill, m_settings.positionText, m_settings.positionFrame, true);
    if (m_toolTip.m_hWnd) {
        Rect r;
        RectFToRect(m_labelRects[2], &r, true);
        RECT wr = {r.X, r.Y, r.X + r.Width, r.Y + r.Height};
        m_toolTip.SetToolRect(this, TOOL_POSITION, &wr);
    }
}
