// The framework's media time axis for cutting: an overview strip of the whole axis, a main
// area showing the visible window with the ranges, labels and a row of playback buttons.
// The rules and notifications live in CKWFTimelineModel; this class is their window: layout,
// painting through the GDI+ double buffer, mouse, keys, menus, cursors and tooltips. It is
// attached to a static control of a dialog template (SubclassDlgItem).
#pragma once

#include <afxwin.h>

#include <vector>

#include "KWFGdiPlus.h"
#include "KWFTimelineModel.h"

class CKWFTimeline : public CStatic, public CGdiPlusDoubleBuffering, public CKWFTimelineModel {
public:
    // A brush description that makes its GDI+ brushes on first use.
    class TLBrush {
    public:
        explicit TLBrush(Gdiplus::ARGB colour = 0xFF000000);
        TLBrush(int hatchStyle, Gdiplus::ARGB fore, Gdiplus::ARGB back);
        TLBrush(const TLBrush& other);  // copies the description, not the made brushes
        TLBrush& operator=(const TLBrush& other);
        ~TLBrush();
        void Reset();
        Gdiplus::Brush* GetBrush();
        // Solid: the fore colour, hatch: the back colour, brightened (or darkened when light).
        Gdiplus::Brush* GetHighlight();

        int kind = 0;  // 0 solid, 1 hatch
        int hatchStyle = 0;
        Gdiplus::ARGB fore = 0xFF000000;
        Gdiplus::ARGB back = 0xFF000000;

    private:
        Gdiplus::Brush* m_brush = nullptr;
        Gdiplus::Brush* m_highlight = nullptr;
    };

    struct TimelineToolButton {
        Gdiplus::Rect rect;
        int state = 0;  // 0 normal, 1 hot, 2 pressed, 3 disabled
        bool visible = true;
    };

    enum {
        BTN_SOUND_ON, BTN_SOUND_OFF, BTN_ZOOM_OUT, BTN_ZOOM, BTN_ZOOM_IN, BTN_PREV_RANGE, BTN_NEXT_RANGE,
        BTN_BACKWARDS, BTN_STOP, BTN_SPEED, BTN_PAUSE, BTN_PLAY, BTN_PREV_KEY, BTN_NEXT_KEY, BTN_MODE, BTN_COUNT
    };
    enum { STATE_NORMAL = 0, STATE_HOT = 1, STATE_PRESSED = 2, STATE_DISABLED = 3 };
    enum { PREV_KEY_TIMER = 43, NEXT_KEY_TIMER = 44 };
    enum { TOOL_MAIN = 1, TOOL_STRIP = 2, TOOL_LEFT = 3, TOOL_RIGHT = 4, TOOL_MODE = 16, TOOL_POSITION = 17 };
    enum { CURSOR_REMOVE, CURSOR_MOVING, CURSOR_MOVE, CURSOR_POSITION, CURSOR_CREATE, CURSOR_COUNT };

    struct TimelineSettings {
        TLBrush background{0xFF00008B};
        TLBrush mainArea{0xFFFFFFFF};
        Gdiplus::ARGB labelFill = 0xFFFFFFFF, labelText = 0xFF000000, labelFrame = 0xFF000000;
        Gdiplus::ARGB buttonText = 0xFF335C2D;
        Gdiplus::ARGB stripMarker = 0xFF000000;
        Gdiplus::ARGB positionFill = 0xFFFFFFFF, positionText = 0xFF000000, positionFrame = 0xFFFF00FF;
        Gdiplus::ARGB mainMarker = 0xFFFF00FF;
        Gdiplus::ARGB titleFill = 0xFFD3D3D3, titleText = 0xFF000000, titleFrame = 0xFF000000;
        Gdiplus::ARGB palette[16];
        int hatchStyles[53];
        UINT buttonImages[BTN_COUNT];
        UINT textureFocus = 28022;
        UINT texture = 28049;
        UINT cursors[CURSOR_COUNT];
        CString text;  // the title
    };

    // With deleteMode the main area is red instead of white.
    explicit CKWFTimeline(bool deleteMode = false);
    ~CKWFTimeline() override;

    TimelineSettings& GetSettings() { return m_settings; }
    void SetRangeBrushes(const std::vector<TLBrush>& brushes);
    // Shows or hides the mode button (lays out again).
    void ShowModeButton(bool show);

    // Computes the rectangles, places the buttons and tooltip tools, recomputes the ranges'
    // hit rectangles and invalidates (updating at once when asked).
    void Layout(bool updateNow = false);

    // What the layout computed (client pixels).
    const TLRect& GetStrip() const { return m_strip; }
    const TLRect& GetMainArea() const { return m_mainArea; }
    const TLRect& GetRangeBand() const { return m_band; }
    TLRect GetViewBox() const;
    const TimelineToolButton& GetButton(int index) const { return m_buttons[index]; }
    int GetTextureHeight() const { return m_textureHeight; }
    // The measured rectangle of the mode button (before it is placed).
    const Gdiplus::Rect& GetModeRect() const { return m_modeRect; }
    CToolTipCtrl& GetToolTip() { return m_toolTip; }

    void OnDraw(Gdiplus::Graphics* graphics, const Gdiplus::Rect& client) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // Model hooks.
    void SetHoldTimer(bool on) override;
    void Repaint(bool now) override;
    void ShowUserMessage(unsigned stringId, unsigned iconFlags) override;
    void TraceResult(const char* file, int line, TLResult code) override;
    void OnPlayStateChanged() override;
    void OnSpeedChanged() override;
    void OnKeyMoved(const TimelineRange& range) override;

    // Input.
    void OnLeftDown(CPoint pt);
    void OnMove(CPoint pt);
    void OnLeftUp(CPoint pt);
    void OnContextMenuAt(CPoint screen);
    void OnKey(UINT vk, bool down, LPARAM flags);
    void OnTimerFired(UINT_PTR id);
    bool OnMenuCommand(UINT id);
    void CancelDrag();
    bool IsDragging() const;
    void UpdateHover(CPoint pt, bool fromKeys);
    void SetCursorKind(HCURSOR cursor);
    void ButtonAction(int index);
    void ShowButtonMenu(int index);
    int ButtonAt(CPoint pt) const;
    int BoxZoneAt(CPoint pt) const;  // 0 left end, 1 middle, 2 right end, -1 none
    bool HitRange(CPoint pt, int* id, int* part) const;
    bool OnMainGrip(CPoint pt) const;
    bool OnStripGrip(CPoint pt) const;
    void UpdateButtonStates();
    CString FormatTime(TLTime t) const;
    CString RangeTip(const TimelineRange& range) const;

    // Painting helpers (KWFTimelinePaint.cpp).
    void LoadPictures();
    void MakeModeButton();
    void DrawButtons(Gdiplus::Graphics* g);
    void DrawStrip(Gdiplus::Graphics* g);
    void DrawMainArea(Gdiplus::Graphics* g);
    void DrawLabels(Gdiplus::Graphics* g);
    void DrawRanges(Gdiplus::Graphics* g);
    void DrawRange(Gdiplus::Graphics* g, const TimelineRange& range, bool framed);
    void DrawPosition(Gdiplus::Graphics* g);
    void DrawTitle(Gdiplus::Graphics* g, const Gdiplus::Rect& client);
    TLBrush& RangeBrush(int id);
    Gdiplus::RectF LabelBox(Gdiplus::Graphics* g, LPCSTR text, Gdiplus::Point origin, int hAlign, int vAlign,
                            Gdiplus::ARGB fill, Gdiplus::ARGB textColour, Gdiplus::ARGB frame, bool draw);
    void FreePictures();

    TimelineSettings m_settings;
    std::vector<TLBrush> m_rangeBrushes;
    std::vector<TLBrush> m_paletteBrushes;  // painted while the range brush list is empty
    TimelineToolButton m_buttons[BTN_COUNT];
    Gdiplus::Bitmap* m_faces[BTN_COUNT][4] = {};  // normal, hot, pressed, disabled
    Gdiplus::TextureBrush* m_textureFocus = nullptr;
    Gdiplus::TextureBrush* m_texture = nullptr;
    Gdiplus::Bitmap* m_textureBitmaps[2] = {};
    int m_textureHeight = 6;
    HCURSOR m_cursors[CURSOR_COUNT] = {};
    HCURSOR m_prevCursor = nullptr;
    bool m_cursorChanged = false;
    Gdiplus::Font* m_font = nullptr;
    Gdiplus::Font* m_boldFont = nullptr;
    CFont* m_gdiFont = nullptr;
    Gdiplus::Region* m_markerRegion = nullptr;
    CToolTipCtrl m_toolTip;
    Gdiplus::Rect m_modeRect;
    bool m_attached = false;

    // Layout.
    TLRect m_band;
    TLRect m_mainGrips[2];
    TLRect m_stripGrip;
    Gdiplus::RectF m_labelRects[3];  // window start, window end, position

    // Mouse state.
    enum { DRAG_NONE, DRAG_BOX, DRAG_STRIP_MARKER, DRAG_MAIN_MARKER, DRAG_CREATE, DRAG_RANGE };
    int m_drag = DRAG_NONE;
    int m_boxZone = -1;  // zone under the mouse or being dragged
    TLTime m_savedWinStart = 0, m_savedWinEnd = 0, m_boxOffset = 0;
    TLTime m_savedPosition = TL_INVALID_TIME;
    TLTime m_createPressSnapped = 0, m_createPressRaw = 0, m_createEnd = 0;
    CPoint m_pressPoint;
    CPoint m_lastMouse{-100000, -100000};
    bool m_cancelPending = false;
    bool m_hoverCapture = false;
    bool m_focused = false;
    int m_pressedButton = -1;
};
