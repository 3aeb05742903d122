// The preview player window: layout, drawing, mouse and file drop. Playback is in
// DSGMediaPlayerPlay.cpp.
#include "DSGMediaPlayer.h"

#include <algorithm>
#include <cmath>

#include "DSGDvdPlayer.h"
#include "KWFAppUtil.h"
#include "KWFTimeUtil.h"
#include "KWFTrace.h"
#include "PlayerResource.h"

using namespace Gdiplus;

IMPLEMENT_DYNCREATE(CDSGMediaPlayer, CStatic)

namespace {

const char kSource[] = "DSGMediaPlayer.cpp";

HRESULT Traced(int line, HRESULT hr)
{
    return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, line, hr);
}

// GetWidth is not const in GDI+, hence the cast. A missing picture measures 0, so layout and
// drawing give it no room.
int Width(const Bitmap* b) { return b != nullptr ? static_cast<int>(const_cast<Bitmap*>(b)->GetWidth()) : 0; }
int Height(const Bitmap* b) { return b != nullptr ? static_cast<int>(const_cast<Bitmap*>(b)->GetHeight()) : 0; }

Bitmap* LoadPng(UINT id)
{
    auto* bitmap = new ResBitmap();
    // A picture that loads with no width counts as failed too. The caller owns the returned bitmap
    // and must expect null.
    if (!bitmap->LoadFromResource(id, "PNG", AfxGetResourceHandle()) || bitmap->GetWidth() == 0) {
        Traced(__LINE__, E_FAIL);
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

void FreeBitmap(Bitmap*& b)
{
    delete b;
    b = nullptr;
}

// Left cap, the middle tiled between the caps, right cap across `area`.
void DrawThreePart(Graphics* g, Bitmap* const parts[3], const CRect& area)
{
    const int left = Width(parts[0]), right = Width(parts[2]), middle = Width(parts[1]);
    if (parts[1] != nullptr && middle > 0) {
        // The last tile is cut at the right cap. With an area from 0 to 200, caps of 10 and a
        // middle of 50, tiles start at 10, 60, 110 and 160, the last one 30 wide. An area narrower
        // than both caps gets no middle.
        for (int x = area.left + left; x < area.right - right; x += middle) {
            const int w = std::min(middle, static_cast<int>(area.right - right - x));
            g->DrawImage(parts[1], Rect(x, area.top, w, Height(parts[1])), 0, 0, w, Height(parts[1]), UnitPixel);
        }
    }
    if (parts[0] != nullptr)
        g->DrawImage(parts[0], area.left, area.top, left, Height(parts[0]));
    if (parts[2] != nullptr)
        g->DrawImage(parts[2], area.right - right, area.top, right, Height(parts[2]));
}

Bitmap* CutThird(Bitmap* strip, int i)
{
    // The division drops a remainder: a strip 38 wide gives parts of 12 and leaves its last 2
    // columns out. The caller owns the part.
    const int w = Width(strip) / 3, h = Height(strip);
    auto* part = new Bitmap(w, h, PixelFormat32bppARGB);
    Graphics g(part);
    g.DrawImage(strip, Rect(0, 0, w, h), i * w, 0, w, h, UnitPixel);
    return part;
}

}  // namespace

// ---- file drop ---------------------------------------------------------------------------------

CDSGMediaPlayerFileDropTarget::CDSGMediaPlayerFileDropTarget(CDSGMediaPlayer* window)
    : CKWFFileDropTarget(window, window, CDSGMediaPlayer::WM_FILES)
{
    m_pfnFilter = &CDSGMediaPlayerFileDropTarget::Filter;
    // Filter casts this pointer straight back to CDSGMediaPlayer, so it must stay the window
    // itself.
    m_pFilterUserData = window;
}

bool CDSGMediaPlayerFileDropTarget::Accepts(const CString& filter, LPCSTR path)
{
    CString name(path);
    const int slash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
    name = name.Mid(slash + 1);
    const int dot = name.ReverseFind('.');
    // A name without a dot, or with nothing after its last dot, is refused even when the filter is
    // empty.
    if (dot < 0 || dot + 1 >= name.GetLength())
        return false;
    CString ext = name.Mid(dot + 1);
    ext.MakeLower();
    if (filter.IsEmpty())
        return true;
    CString list = filter;
    list.MakeLower();
    // The added semicolons make the match cover whole entries: "mp3" is found in "mp3;wav", while
    // "mp" is not. Both sides were put in lower case before.
    return (";" + list + ";").Find(";" + ext + ";") >= 0;
}

bool CDSGMediaPlayerFileDropTarget::Filter(void* window, LPCSTR path)
{
    return Accepts(static_cast<CDSGMediaPlayer*>(window)->GetExtensionFilter(), path);
}

// ---- the window --------------------------------------------------------------------------------

CDSGMediaPlayer::CDSGMediaPlayer() = default;

CDSGMediaPlayer::~CDSGMediaPlayer()
{
    KillTimer(TIMER_POSITION);
    // The volume is set through the engine's audio renderer, so this has to come before
    // DeleteEngines.
    if (m_initialVolume != 1)
        if (IDSLibBaseAudioRenderer* audio = AudioRenderer())
            audio->SetVolume(m_initialVolume);
    DeleteEngines();
    delete m_pDropTarget;
    m_pDropTarget = nullptr;
    delete m_font;
    delete m_boldFont;
    FreeImages();
    if (m_blackBrush != nullptr)
        DeleteObject(m_blackBrush);
}

void CDSGMediaPlayer::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    // WS_CLIPCHILDREN keeps this window's painting off the video child. Without SS_NOTIFY a static
    // control lets mouse messages fall through to its parent.
    ModifyStyle(0, WS_CLIPCHILDREN | SS_NOTIFY);
    if (m_toolTip.Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX))
        m_toolTip.Activate(TRUE);
    CRect client;
    GetClientRect(&client);
    // The video child has to exist before Layout, which moves it to the picture's place.
    m_video.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_GRAYFRAME, client, this, 0xFFFF);
    m_blackBrush = CreateSolidBrush(RGB(0, 0, 0));
    m_buttons.SetCallback(&CDSGMediaPlayer::OnButtonEvent, reinterpret_cast<DWORD_PTR>(this));
    LoadImages();
    Layout();
    m_playState = -1;
    SetPlayState(STATE_NO_MEDIA);
    m_pDropTarget = new CDSGMediaPlayerFileDropTarget(this);
}

void CDSGMediaPlayer::ApplySettings(const MediaPlayerSettings& settings, bool relayout)
{
    m_settings = settings;
    LoadImages();
    // LoadImages has replaced the button collection, so the current play state is applied again
    // with the new buttons in place.
    SetPlayState(m_playState);
    if (relayout)
        LayoutAndRepaint(true);
}

void CDSGMediaPlayer::SetCaption(const CString& text, bool repaint)
{
    m_caption = text;
    if (repaint)
        Repaint(true);
}

void CDSGMediaPlayer::LayoutAndRepaint(bool updateNow)
{
    Layout();
    Repaint(updateNow);
}

void CDSGMediaPlayer::Repaint(bool now)
{
    if (m_hWnd == nullptr)
        return;
    FreeCache();
    // The background is not erased first, which would flicker. Without `now` the drawing waits for
    // the next WM_PAINT, so several calls in a row can end in one paint.
    Invalidate(FALSE);
    if (now)
        UpdateWindow();
}

void CDSGMediaPlayer::FreeImages()
{
    for (int i = 0; i < 3; ++i) {
        FreeBitmap(m_lineImages[i]);
        FreeBitmap(m_barImages[i]);
        FreeBitmap(m_thumbImages[i]);
    }
}

void CDSGMediaPlayer::LoadImages()
{
    m_buttons.RemoveAll();
    for (int kind : m_settings.layout) {
        // KindOfButtonIndex skips layout entries by this same test, which is what lets it turn a
        // position in the collection back into a kind. Change both together.
        if (kind < 0 || kind >= MediaPlayerSettings::KIND_COUNT)
            continue;
        const HRESULT hr = m_buttons.AddButton(m_settings.buttonImages[kind], kind == MediaPlayerSettings::KIND_MUTED);
        if (FAILED(hr))
            Traced(__LINE__, hr);
    }
    // The old pictures are freed before the arrays are filled again. One that fails to load stays
    // null, and the drawing code leaves it out.
    FreeImages();
    for (int i = 0; i < 3; ++i) {
        m_lineImages[i] = LoadPng(m_settings.lineImages[i]);
        m_barImages[i] = LoadPng(m_settings.barImages[i]);
    }
    if (Bitmap* strip = LoadPng(m_settings.thumbImage)) {
        for (int i = 0; i < 3; ++i)
            m_thumbImages[i] = CutThird(strip, i);
        delete strip;
    }
}

int CDSGMediaPlayer::KindOfButtonIndex(int index) const
{
    // Counts only the entries that stand for buttons: in a layout of 0, -1, 5, index 1 is kind 5.
    int n = 0;
    for (int kind : m_settings.layout) {
        if (kind < 0 || kind >= MediaPlayerSettings::KIND_COUNT)
            continue;
        if (n++ == index)
            return kind;
    }
    return -1;
}

int CDSGMediaPlayer::ButtonIndexOfKind(int kind) const
{
    // A kind listed twice is found at its first place; one that is not in the layout gives -1.
    for (int i = 0; i < m_buttons.GetCount(); ++i)
        if (KindOfButtonIndex(i) == kind)
            return i;
    return -1;
}

CRect CDSGMediaPlayer::GetButtonRect(int kind) const
{
    const ButtonCollectionItem* item = m_buttons.GetItem(ButtonIndexOfKind(kind));
    // A hidden button gives the same empty rectangle as one that is not in the layout.
    if (item == nullptr || !item->visible)
        return CRect();
    return CRect(item->rect.X, item->rect.Y, item->rect.GetRight(), item->rect.GetBottom());
}

bool CDSGMediaPlayer::IsButtonEnabled(int kind) const
{
    const ButtonCollectionItem* item = m_buttons.GetItem(ButtonIndexOfKind(kind));
    return item != nullptr && item->state != ButtonCollectionItem::DISABLED;
}

// Divides the client area among caption, video, status, timeline and button bar. With video shown,
// the other parts take their heights from the edges and the picture gets the rest; without it the
// parts are stacked from the top and the window's height is changed to fit them. The buttons and
// the thumb are placed last, as they depend on the bar, status and timeline rectangles.
void CDSGMediaPlayer::Layout()
{
    if (m_hWnd == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    int top = client.top, bottom = client.bottom;
    const int captionH = m_settings.showCaption ? 16 : 0;
    // The bar and timeline heights come from their left pictures, so LoadImages has to run before
    // the layout.
    const int barH = m_buttons.GetCount() > 0 ? Height(m_barImages[0]) : 0;
    const int lineH = m_settings.showTimeline ? Height(m_lineImages[0]) : 0;
    const int statusH = m_settings.showStatus ? m_settings.statusHeight : 0;
    m_rcCaption = m_rcVideo = m_rcStatus = m_rcTimeline = m_rcBar = CRect();
    if (m_settings.showVideo) {
        m_rcCaption = CRect(client.left, top, client.right, top + captionH);
        top += captionH;
        m_rcBar = CRect(client.left, bottom - barH, client.right, bottom);
        bottom -= barH;
        m_rcTimeline = CRect(client.left, bottom - lineH, client.right, bottom);
        bottom -= lineH;
        m_rcStatus = CRect(client.left, bottom - statusH, client.right, bottom);
        bottom -= statusH;
        // A client 240 high with caption 16, bar 24, timeline 12 and status 18 leaves the video
        // from 16 to 186. The maximum keeps the height from going negative in a small window.
        m_rcVideo = CRect(client.left, top, client.right, std::max(top, bottom));
        // The picture: the video area less a pixel each side, fitted to the picture's aspect.
        CRect inner = m_rcVideo;
        inner.DeflateRect(1, 1);
        // 4:3 holds until a player supplies a shape. A stated aspect goes before the pixel size,
        // because pixels need not be square: 720 x 576 marked 16:9 is fitted as 16:9, not as 5:4.
        int aw = 4, ah = 3;
        if (m_pDvd != nullptr || m_pBatch != nullptr) {
            const MediaVideoStreamInfo record =
                m_pDvd != nullptr ? m_pDvd->GetVideoRecord() : m_pBatch->GetSegmentRecord();
            if (record.aspectX != 0 && record.aspectY != 0) {
                aw = static_cast<int>(record.aspectX);
                ah = static_cast<int>(record.aspectY);
            } else if (record.width > 0 && record.height > 0) {
                aw = record.width;
                ah = record.height;
            }
        }
        Rect frame(inner.left, inner.top, std::max(0, inner.Width()), std::max(0, inner.Height()));
        Rect picture(0, 0, aw, ah);
        FitRectKeepAspect(frame, &picture, 1, 0);
        const CRect pic(picture.X, picture.Y, picture.GetRight(), picture.GetBottom());
        // The renderer and the child window are touched only when the rectangle changes, not on
        // every layout.
        if (pic != m_rcPicture) {
            m_rcPicture = pic;
            PlaceVideoWindow(pic);
        }
    } else {
        m_rcPicture = CRect();
        PlaceVideoWindow(CRect());
        int y = client.top;
        m_rcCaption = CRect(client.left, y, client.right, y + captionH);
        y += captionH;
        m_rcStatus = CRect(client.left, y, client.right, y + statusH);
        y += statusH;
        m_rcTimeline = CRect(client.left, y, client.right, y + lineH);
        y += lineH;
        m_rcBar = CRect(client.left, y, client.right, y + barH);
        y += barH;
        // The difference between window and client height is the border, which is kept: window
        // 104, client 100 and parts of 60 give a new height of 64. The resize brings WM_SIZE and
        // so a nested Layout, which finds the height already right and does not resize again.
        if (y != client.Height()) {
            CRect window;
            GetWindowRect(&window);
            SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() - client.Height() + y,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    // Buttons from x = 0, each centred in the bar.
    int x = 0, index = 0;
    m_fullScreenIndex = -1;
    for (int kind : m_settings.layout) {
        if (kind == MediaPlayerSettings::KIND_SPACER) {
            x += m_settings.spacing;
            continue;
        }
        if (kind < 0 || kind >= MediaPlayerSettings::KIND_COUNT)
            continue;
        // The index advances before any of the skips below, because buttons that are not placed
        // still hold their position in the collection.
        const int i = index++;
        const ButtonCollectionItem* item = m_buttons.GetItem(i);
        if (item == nullptr)
            continue;
        const int w = Width(item->images[0]), h = Height(item->images[0]);
        const int y = m_rcBar.top + (m_rcBar.Height() - h) / 2;
        if ((kind == MediaPlayerSettings::KIND_STEP_BACK || kind == MediaPlayerSettings::KIND_STEP_FORWARD) &&
            !m_settings.showStepButtons) {
            // Each hidden step button takes back half a spacing, so with a spacing of 8 the two
            // together remove one spacer's width.
            x -= m_settings.spacing / 2;
            continue;
        }
        if (kind == MediaPlayerSettings::KIND_SNAPSHOT && !m_settings.showSnapshot)
            continue;
        if (kind == MediaPlayerSettings::KIND_FULLSCREEN) {
            if (!m_settings.fullScreenInBar) {
                m_fullScreenIndex = i;
                continue;
            }
            // In the bar this button is set against the right edge and leaves x alone, so the
            // buttons after it do not shift.
            m_buttons.SetButtonRect(i, Rect(m_rcBar.right - m_settings.spacing - w, y, w, h));
            continue;
        }
        m_buttons.SetButtonRect(i, Rect(m_rcBar.left + x, y, w, h));
        // The sound button's alternate, next in the layout, takes the same place.
        if (kind != MediaPlayerSettings::KIND_SOUND)
            x += w;
    }
    // The index was set only for a button that exists, so item needs no null test here. The button
    // moves to the left of the status row, or is hidden when the row is lower than its picture.
    if (m_fullScreenIndex >= 0) {
        const ButtonCollectionItem* item = m_buttons.GetItem(m_fullScreenIndex);
        const int w = Width(item->images[0]), h = Height(item->images[0]);
        if (m_rcStatus.Height() >= h) {
            m_buttons.SetButtonRect(m_fullScreenIndex,
                                    Rect(m_rcStatus.left + 2, m_rcStatus.top + (m_rcStatus.Height() - h) / 2, w, h));
            m_buttons.HideButton(m_fullScreenIndex, FALSE);
        } else {
            m_buttons.HideButton(m_fullScreenIndex, TRUE);
        }
    }
    for (int kind : {MediaPlayerSettings::KIND_STEP_BACK, MediaPlayerSettings::KIND_STEP_FORWARD})
        if (ButtonIndexOfKind(kind) >= 0)
            m_buttons.HideButton(ButtonIndexOfKind(kind), !m_settings.showStepButtons);
    if (ButtonIndexOfKind(MediaPlayerSettings::KIND_SNAPSHOT) >= 0)
        m_buttons.HideButton(ButtonIndexOfKind(MediaPlayerSettings::KIND_SNAPSHOT), !m_settings.showSnapshot);
    m_buttons.SyncAlternateRects();
    PlaceThumb();
}

void CDSGMediaPlayer::PlaceVideoWindow(const CRect& picture)
{
    if (IDSLibBaseVideoRenderer* video = VideoRenderer()) {
        // The renderer draws inside the child window, so it gets the origin 0, 0 and the size
        // alone; the child is then moved to the picture's place in this window.
        const HRESULT hr = video->SetVideoWindow(m_video.m_hWnd, 0, 0, 0, picture.Width(), picture.Height());
        if (FAILED(hr))
            Traced(__LINE__, hr);
    }
    if (m_video.m_hWnd != nullptr)
        m_video.MoveWindow(picture, FALSE);
}

void CDSGMediaPlayer::PlaceThumb()
{
    const int left = Width(m_lineImages[0]), right = Width(m_lineImages[2]);
    const int span = m_rcTimeline.Width() - left - right;
    // During a drag the thumb follows the drag time, while m_position keeps its old value until
    // the button is released. An unknown duration puts the thumb at the left end.
    double f = m_duration > 0 ? static_cast<double>(m_dragging ? m_dragTime : m_position) / m_duration : 0.0;
    f = std::min(1.0, std::max(0.0, f));
    // The centre travels between the two caps. For a timeline from 0 to 220 with caps of 10, a
    // quarter of the duration gives 10 + 50 = 60, and a thumb 12 wide starts at 54.
    const int centre = m_rcTimeline.left + left + static_cast<int>(std::lround(span * f));
    const int w = Width(m_thumbImages[0]), h = Height(m_thumbImages[0]);
    m_rcThumb = m_rcTimeline.IsRectEmpty() ? CRect() : CRect(centre - w / 2, m_rcTimeline.top, centre - w / 2 + w,
                                                              m_rcTimeline.top + h);
}

// The reverse of PlaceThumb: turns an x into a time within the duration. A factor above 1 slows
// the movement around m_fineAnchor.
REFERENCE_TIME CDSGMediaPlayer::TimeAtX(int x, int factor) const
{
    const int left = Width(m_lineImages[0]), right = Width(m_lineImages[2]);
    double r;
    if (factor == 1 || m_fineAnchor < 0)
        r = x - (m_rcTimeline.left + left);
    else
        r = static_cast<double>(x - m_fineAnchor) / factor + m_fineAnchor - left - m_rcTimeline.left;
    const int span = m_rcTimeline.Width() - left - right;
    double f = span > 0 ? r / span : 0.0;
    // Points on the caps or beyond the timeline give the start or the end, which matters when the
    // captured mouse leaves the window.
    f = std::min(1.0, std::max(0.0, f));
    REFERENCE_TIME time = static_cast<REFERENCE_TIME>(std::llround(f * m_duration));
    TruncateToMultiple(time, FrameTime());
    return time;
}

void CDSGMediaPlayer::DrawTimeline(Graphics* g)
{
    if (m_rcTimeline.IsRectEmpty())
        return;
    DrawThreePart(g, m_lineImages, m_rcTimeline);
    // The position may have moved since the last layout, so the thumb is placed again; the marks
    // below also take their top and bottom from it.
    PlaceThumb();
    if (m_settings.showMarks && m_storyboard.size() >= 2 && m_duration > 0) {
        const int left = Width(m_lineImages[0]), right = Width(m_lineImages[2]);
        const int span = m_rcTimeline.Width() - left - right;
        Pen pen(Color(m_settings.markColour), 1);
        REFERENCE_TIME sum = 0;
        // A mark stands where one segment ends and the next begins. Segments of 10, 20 and 30
        // seconds give marks at 10 and 30 of 60; the last end is the timeline's own end and gets
        // none.
        for (size_t i = 0; i + 1 < m_storyboard.size(); ++i) {
            sum += m_storyboard[i].stop - m_storyboard[i].start;
            const double f = std::min(1.0, std::max(0.0, static_cast<double>(sum) / m_duration));
            const int x = m_rcTimeline.left + left + static_cast<int>(std::lround(span * f));
            g->DrawLine(&pen, x, m_rcThumb.top, x, m_rcThumb.bottom - 1);
        }
    }
    // The state picks the third of the thumb strip: 0 at rest, 1 under the mouse, 2 while dragged.
    if (Bitmap* thumb = m_thumbImages[std::min(2, std::max(0, m_thumbState))])
        g->DrawImage(thumb, m_rcThumb.left, m_rcThumb.top, Width(thumb), Height(thumb));
}

void CDSGMediaPlayer::OnDraw(Graphics* g, const Rect& client)
{
    (void)client;
    // The fonts are made at the first drawing and kept until the destructor. Without Tahoma the
    // generic sans serif family is used.
    if (m_font == nullptr) {
        FontFamily family(L"Tahoma");
        const FontFamily* use = family.IsAvailable() ? &family : FontFamily::GenericSansSerif();
        m_font = new Font(use, 8, FontStyleRegular, UnitPoint);
        m_boldFont = new Font(use, 8, FontStyleBold, UnitPoint);
    }
    if (!m_rcCaption.IsRectEmpty()) {
        SolidBrush back{Color(m_settings.captionBack)};
        g->FillRectangle(&back, m_rcCaption.left, m_rcCaption.top, m_rcCaption.Width(), m_rcCaption.Height());
        StringFormat format(StringFormatFlagsNoWrap);
        format.SetAlignment(StringAlignmentCenter);
        format.SetLineAlignment(StringAlignmentCenter);
        // A caption that is too long loses its middle, as suits a path: the file name at the end
        // is kept as far as possible.
        format.SetTrimming(StringTrimmingEllipsisPath);
        SolidBrush ink{Color(m_settings.captionText)};
        const std::wstring text = Wide(m_caption);
        g->DrawString(text.c_str(), static_cast<INT>(text.size()), m_boldFont,
                      RectF(static_cast<REAL>(m_rcCaption.left), static_cast<REAL>(m_rcCaption.top),
                            static_cast<REAL>(m_rcCaption.Width()), static_cast<REAL>(m_rcCaption.Height())),
                      &format, &ink);
    }
    if (!m_rcVideo.IsRectEmpty()) {
        SolidBrush back{Color(m_settings.videoBack)};
        g->FillRectangle(&back, m_rcVideo.left, m_rcVideo.top, m_rcVideo.Width(), m_rcVideo.Height());
        Pen pen(Color(m_settings.frameColour), 1);
        const INT left = m_rcVideo.left, right = m_rcVideo.right - 1, top = m_rcVideo.top, bottom = m_rcVideo.bottom - 1;
        g->DrawLine(&pen, left, top, right, top);
        g->DrawLine(&pen, left, bottom, right, bottom);
        if (!m_rcPicture.IsRectEmpty())
            g->DrawRectangle(&pen, static_cast<INT>(m_rcPicture.left - 1), static_cast<INT>(m_rcPicture.top - 1),
                             static_cast<INT>(m_rcPicture.Width() + 1), static_cast<INT>(m_rcPicture.Height() + 1));
    }
    if (!m_rcStatus.IsRectEmpty()) {
        SolidBrush back{Color(m_settings.statusBack)};
        g->FillRectangle(&back, m_rcStatus.left, m_rcStatus.top, m_rcStatus.Width(), m_rcStatus.Height());
        CRect text = m_rcStatus;
        // With the full-screen button in the status row, the text starts 2 pixels to its right.
        if (const ButtonCollectionItem* full = m_buttons.GetItem(m_fullScreenIndex))
            if (full->visible)
                text.left = full->rect.GetRight() + 2;
        static const UINT kStates[] = {IDS_PLAYER_NO_MEDIA, IDS_PLAYER_PLAYING, IDS_PLAYER_PAUSED, IDS_PLAYER_STOPPED};
        CString state;
        // The play state is the index into the table, clamped so that the initial -1 reads as no
        // media.
        state.LoadString(kStates[std::min(3, std::max(0, m_playState))]);
        CString position, duration;
        FormatTimeSpan(position, m_dragging ? m_dragTime : m_position, 19, LOCALE_USER_DEFAULT);
        FormatTimeSpan(duration, m_duration, 19, LOCALE_USER_DEFAULT);
        SolidBrush ink{Color(m_settings.statusText)};
        const RectF box(static_cast<REAL>(text.left), static_cast<REAL>(text.top), static_cast<REAL>(text.Width()),
                        static_cast<REAL>(text.Height()));
        StringFormat format(StringFormatFlagsNoWrap);
        format.SetLineAlignment(StringAlignmentCenter);
        format.SetAlignment(StringAlignmentFar);
        // The times come first: both when they fit, else the position alone. The state is
        // shown whole in the room they leave, or not at all (never cut, never over them).
        const PointF origin(0, 0);
        auto widthOf = [&](const std::wstring& s) {
            RectF bounds;
            g->MeasureString(s.c_str(), static_cast<INT>(s.size()), m_font, origin, &bounds);
            return bounds.Width;
        };
        std::wstring right = Wide(position + " / " + duration);
        REAL timesWidth = widthOf(right);
        if (timesWidth > box.Width) {
            right = Wide(position);
            timesWidth = widthOf(right);
        }
        g->DrawString(right.c_str(), static_cast<INT>(right.size()), m_font, box, &format, &ink);
        const std::wstring left = Wide(state);
        // The 4 is the smallest gap between state and times. In a box of 200 with times of 120, a
        // state of 70 is drawn and one of 77 is not.
        if (widthOf(left) + 4 + timesWidth <= box.Width) {
            format.SetAlignment(StringAlignmentNear);
            g->DrawString(left.c_str(), static_cast<INT>(left.size()), m_font, box, &format, &ink);
        }
    }
    DrawTimeline(g);
    if (!m_rcBar.IsRectEmpty()) {
        DrawThreePart(g, m_barImages, m_rcBar);
        m_buttons.Draw(g);
    } else if (m_fullScreenIndex >= 0) {
        m_buttons.Draw(g);
    }
}

// ---- input -----------------------------------------------------------------------------------

BOOL CDSGMediaPlayer::PreTranslateMessage(MSG* pMsg)
{
    // Escape is taken only in full screen and outside a drag; otherwise it goes on, so that a
    // dialog around the player can still react to it.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && !m_dragging && IsFullScreen()) {
        LeaveFullScreen();
        return TRUE;
    }
    return CStatic::PreTranslateMessage(pMsg);
}

void CDSGMediaPlayer::SetThumbState(int state)
{
    // Mouse moves call this constantly, so only a real change costs a repaint.
    if (state != m_thumbState) {
        m_thumbState = state;
        Repaint();
    }
}

void CDSGMediaPlayer::OnLeftDown(CPoint pt)
{
    // In full screen a press does nothing but leave it; neither the buttons nor the timeline see
    // it.
    if (IsFullScreen()) {
        LeaveFullScreen();
        return;
    }
    SetFocus();
    m_lastMouse = pt;
    m_buttons.OnLButtonDown(Point(pt.x, pt.y));
    if (m_playState != STATE_NO_MEDIA && (m_pDvd != nullptr || m_pBatch != nullptr)) {
        if (m_rcThumb.PtInRect(pt)) {
            SetCapture();
            m_dragging = true;
            // The distance from the mouse to the thumb's centre. With a thumb from 54 to 66 and a
            // press at 57 it is 3, and adding it on each move keeps the thumb from jumping to the
            // mouse.
            m_dragOffset = m_rcThumb.Width() / 2 + m_rcThumb.left - pt.x;
            m_dragTime = m_position;
            m_thumbState = 2;
            // The engine is paused but m_playState stays at playing, which is how OnLeftUp knows
            // to run it again. The timer stops so that position updates do not interfere with the
            // drag.
            if (m_playState == STATE_PLAYING) {
                KillTimer(TIMER_POSITION);
                if (m_pBatch != nullptr)
                    m_pBatch->GetControls()->Pause();
                else
                    m_pDvd->Pause();
            }
        } else if (m_rcTimeline.PtInRect(pt)) {
            // A click beside the thumb seeks at once and starts no drag. The repaint below puts
            // the thumb there.
            m_position = TimeAtX(pt.x, 1);
            SeekTo(m_position);
        }
    }
    Repaint();
}

void CDSGMediaPlayer::OnMove(CPoint pt, UINT keys)
{
    // Windows can send WM_MOUSEMOVE without any movement, for example when windows change under
    // the pointer, so a repeated point is ignored.
    if (IsFullScreen() || pt == m_lastMouse)
        return;
    m_lastMouse = pt;
    m_buttons.OnMouseMove(Point(pt.x, pt.y));
    if (m_dragging) {
        // Shift or Ctrl as they were when the mouse moved (the move's own key flags). The
        // anchor is taken where the thumb's centre is meant to be (the point plus the drag
        // offset), the x the time is read at: holding Shift does not make the thumb jump.
        int factor = 1;
        if ((keys & (MK_SHIFT | MK_CONTROL)) != 0) {
            factor = 10;
            if (m_fineAnchor < 0)
                m_fineAnchor = pt.x + m_dragOffset;
        } else {
            // Letting go of the key drops the anchor: the thumb goes back to following the mouse
            // directly, and the next press of the key takes a new anchor.
            m_fineAnchor = -1;
        }
        // Moves change only the drag time; the player itself is not asked to seek until OnLeftUp.
        m_dragTime = TimeAtX(pt.x + m_dragOffset, factor);
        Repaint();
        return;
    }
    SetThumbState(m_rcThumb.PtInRect(pt) && m_playState != STATE_NO_MEDIA ? 1 : 0);
}

void CDSGMediaPlayer::OnLeftUp(CPoint pt)
{
    // The buttons hear of each release, since a press on one of them takes the capture without
    // starting a drag.
    m_buttons.OnLButtonUp(Point(pt.x, pt.y));
    if (!m_dragging)
        return;
    if (GetCapture() == this)
        ReleaseCapture();
    m_fineAnchor = -1;
    // The flag has to be cleared and the position taken over before PlaceThumb, which chooses
    // between m_dragTime and m_position by it. The hover test after that needs the new thumb
    // rectangle.
    m_dragging = false;
    m_dragOffset = 0;
    m_position = m_dragTime;
    PlaceThumb();
    m_thumbState = m_rcThumb.PtInRect(pt) ? 1 : 0;
    SeekTo(m_position);
    // Undoes the pause made in OnLeftDown, after the seek so that playback goes on from the new
    // place, and restarts the half-second position timer.
    if (m_playState == STATE_PLAYING) {
        if (m_pBatch != nullptr)
            m_pBatch->GetControls()->Run();
        else if (m_pDvd != nullptr)
            m_pDvd->Run();
        SetTimer(TIMER_POSITION, 500, nullptr);
    }
    Repaint();
}

HRESULT CDSGMediaPlayer::OnButtonEvent(DWORD_PTR context, const ButtonCollectionEvent& event)
{
    // The context is the window pointer handed to SetCallback in PreSubclassWindow.
    auto* self = reinterpret_cast<CDSGMediaPlayer*>(context);
    switch (event.event) {
    case ButtonCollectionEvent::PRESSED:
        // With the capture held, the release still reaches this window when the mouse has left it.
        self->SetCapture();
        break;
    case ButtonCollectionEvent::RELEASED:
        // A thumb drag uses the same capture, so it is not given up here while one is running.
        if (GetCapture() == self && !self->m_dragging)
            ReleaseCapture();
        break;
    case ButtonCollectionEvent::CLICKED: {
        // The event carries a position in the collection; the action needs the kind.
        const int kind = self->KindOfButtonIndex(event.index);
        if (kind >= 0)
            self->DoAction(kind);
        break;
    }
    case ButtonCollectionEvent::REDRAW:
        break;
    default:
        return Traced(__LINE__, E_INVALIDARG);
    }
    if (event.flag)
        self->Repaint();
    return S_OK;
}

void CDSGMediaPlayer::OnFilesDropped()
{
    if (m_pDropTarget == nullptr || m_pDropTarget->m_files.GetSize() == 0)
        return;
    // The player holds one source, so only the first of several dropped files is opened.
    SetSource(m_pDropTarget->m_files[0]);
    SetFocus();
    Repaint();
}

BOOL CDSGMediaPlayer::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT r = 0;
    // The double buffering base sees each message first, and one it handles goes no further.
    if (CGdiPlusDoubleBuffering::OnWndMsg(m_hWnd, message, &r)) {
        if (pResult)
            *pResult = r;
        return TRUE;
    }
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && m_toolTip.m_hWnd != nullptr) {
        MSG msg = {m_hWnd, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
        // The tooltip has to see the mouse messages to time its showing and hiding, so they are
        // relayed before the switch handles them.
        m_toolTip.RelayEvent(&msg);
    }
    // The casts through short keep the sign: with the mouse captured, a point left of or above the
    // window is negative, and 0xFFFB has to read as -5, not 65531.
    const CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    LRESULT result = 0;
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLeftDown(pt);
        break;
    case WM_LBUTTONUP:
        OnLeftUp(pt);
        break;
    case WM_MOUSEMOVE:
        OnMove(pt, static_cast<UINT>(wParam));
        break;
    case WM_LBUTTONDBLCLK:
        if (m_rcVideo.PtInRect(pt)) {
            DoAction(MediaPlayerSettings::KIND_FULLSCREEN);
            break;
        }
        // Elsewhere the second press of a quick pair is a press like the first (mute, then
        // unmute; a timeline click, then a drag of the thumb).
        OnLeftDown(pt);
        break;
    case WM_TIMER:
        if (wParam == TIMER_POSITION) {
            OnPositionTimer();
            break;
        }
        return CStatic::OnWndMsg(message, wParam, lParam, pResult);
    case WM_SIZE: {
        // The base handles the new size first; then the parts are laid out for it and painted with
        // the next WM_PAINT.
        const BOOL handled = CStatic::OnWndMsg(message, wParam, lParam, pResult);
        LayoutAndRepaint(false);
        return handled;
    }
    case WM_GETDLGCODE:
        // DLGC_WANTARROWS keeps the arrow keys for this window, where a dialog would use them to
        // move the focus.
        result = DLGC_STATIC | DLGC_WANTARROWS;
        break;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == m_hWnd) {
            // TRUE ends the cursor handling without setting one, so the cursor stays as it is over
            // this window; over the child the default applies.
            result = TRUE;
            break;
        }
        return CStatic::OnWndMsg(message, wParam, lParam, pResult);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Repaint();
        return CStatic::OnWndMsg(message, wParam, lParam, pResult);
    case WM_MOUSEACTIVATE:
        SetFocus();
        Repaint();
        // MA_ACTIVATE does not discard the click, so the press that activates the window also
        // works on a button or the thumb.
        result = MA_ACTIVATE;
        break;
    case WM_CAPTURECHANGED:
        Repaint();
        return CStatic::OnWndMsg(message, wParam, lParam, pResult);
    case WM_CONTEXTMENU:
        SetFocus();
        break;
    case WM_FILES:
        OnFilesDropped();
        break;
    case WM_OWNER_EVENT: {
        // The event is the heap copy posted by SendOwnerEvent. It belongs to this handler, which
        // deletes it even when the callback has been removed meanwhile.
        auto* event = reinterpret_cast<MediaPlayerEvent*>(lParam);
        if (event != nullptr) {
            if (m_callback != nullptr)
                m_callback(event, m_userData);
            delete event;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
        // Keeps the video child black where no picture covers it. The brush stays owned by this
        // window and is deleted in the destructor.
        if (reinterpret_cast<HWND>(lParam) == m_video.m_hWnd) {
            SetBkMode(reinterpret_cast<HDC>(wParam), OPAQUE);
            SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
            result = reinterpret_cast<LRESULT>(m_blackBrush);
            break;
        }
        return CStatic::OnWndMsg(message, wParam, lParam, pResult);
    default:
        return CStatic::OnWndMsg(message, wParam, lParam, pResult);
    }
    // Only messages answered here reach this point; the others have returned the base class's own
    // result.
    if (pResult)
        *pResult = result;
    return TRUE;
}

std::wstring CDSGMediaPlayer::Wide(const CString& text)
{
    // The first call only measures. The explicit length leaves the terminating null out of the
    // count, so the string holds just the text; empty text gives 0 and skips the second call.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(0, n)), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), &wide[0], n);
    return wide;
}

int CDSGMediaPlayer::GetPlayerMode() const
{
    // The segment player asks this before it reports a change, so segment changes outside playback
    // do not reach the owner.
    return m_pBatch != nullptr && m_playState == STATE_PLAYING ? 1 : 0;
}

HRESULT CDSGMediaPlayer::SendOwnerEvent(const MediaPlayerEvent& event)
{
    // S_FALSE is a success code, so a window without a callback does not make the segment change
    // fail.
    if (m_callback == nullptr)
        return S_FALSE;
    // The segment player reports from its own thread: the window's thread hears of it later.
    if (m_hWnd != nullptr && GetWindowThreadProcessId(m_hWnd, nullptr) != GetCurrentThreadId()) {
        // The caller's event lives on its stack and would be gone by the time the message is
        // handled, so a copy travels instead. Once posted it belongs to the WM_OWNER_EVENT
        // handler; if posting fails it is deleted here.
        auto* copy = new MediaPlayerEvent(event);
        if (!::PostMessage(m_hWnd, WM_OWNER_EVENT, 0, reinterpret_cast<LPARAM>(copy))) {
            delete copy;
            return Traced(__LINE__, HRESULT_FROM_WIN32(GetLastError()));
        }
        return S_OK;
    }
    // On the window's own thread, or without a window, the owner is called directly and its result
    // goes back to the caller.
    return m_callback(&event, m_userData);
}
