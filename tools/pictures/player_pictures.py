"""The media player window's pictures: three-state button strips (normal, hot, pressed),
the timeline's caps and middle, the thumb strip and the button bar's caps and middle. The
"Audio auslesen" page's own play, stop, pause and step buttons share the glyphs."""

from timeline_pictures import _any, _box, _line, _ring, _tri

BUTTON = 18        # a button face is BUTTON x BUTTON
DESIGN = 24        # the glyphs are drawn on a DESIGN x DESIGN grid, scaled to the face
BAR_H = 33         # the button bar's height
LINE_H = 11        # the timeline's height
THUMB_W = 11


def _glyphs():
    c = DESIGN / 2
    speaker = _any(_box(6, 10, 9, 14), _tri(8, c, 13, 6, 13, 18))
    play = _tri(9, 6, 9, 18, 18, c)
    stop = _box(7.5, 7.5, 16.5, 16.5)
    pause = _any(_box(7.5, 7, 10.5, 17), _box(13.5, 7, 16.5, 17))
    back = _any(_box(6, 7, 8, 17), _tri(17, 6, 17, 18, 9, c))
    forward = _any(_box(16, 7, 18, 17), _tri(7, 6, 7, 18, 15, c))
    corners = _any(_box(5, 5, 10, 7), _box(5, 5, 7, 10), _box(14, 5, 19, 7), _box(17, 5, 19, 10),
                   _box(5, 17, 10, 19), _box(5, 14, 7, 19), _box(14, 17, 19, 19), _box(17, 14, 19, 19))
    camera = _any(_box(5, 9, 19, 17), _box(9, 7, 15, 9))
    lens = _ring(12, 13, 3, 1.5)
    return {
        25308: _any(speaker, lambda x, y: x > 14 and _ring(12, c, 6.5, 5.2)(x, y)),   # sound on
        25309: _any(speaker, _line(14.5, 9, 19, 15, 1.8), _line(19, 9, 14.5, 15, 1.8)),  # muted
        25310: play,
        25311: stop,
        25312: pause,
        25313: back,
        25314: forward,
        25307: corners,                                                              # full screen
        25339: lambda x, y: camera(x, y) and not lens(x, y),                          # snapshot
    }


# The page's own transport buttons: the same glyphs.
PAGE_BUTTONS = {307: 25310, 305: 25311, 306: 25312, 308: 25313, 309: 25314}


def _button_strip(render_alpha, glyph):
    """Three faces side by side: normal, hot, pressed; a round face on transparent ground."""
    looks = [((88, 92, 100), (40, 42, 48), (235, 238, 242)),
             ((110, 140, 190), (50, 70, 120), (255, 255, 255)),
             ((30, 50, 90), (60, 90, 150), (210, 225, 255))]
    faces = []
    r = BUTTON / 2 - 1
    for top, bottom, ink in looks:
        def shade(x, y, top=top, bottom=bottom, ink=ink):
            if glyph(x * DESIGN / BUTTON, y * DESIGN / BUTTON):
                return ink
            t = y / BUTTON
            return tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(3))
        faces.append(render_alpha(BUTTON, BUTTON, shade,
                                  lambda x, y: (x - BUTTON / 2) ** 2 + (y - BUTTON / 2) ** 2 <= r * r))
    return [sum((f[y] for f in faces), []) for y in range(BUTTON)]


def _gradient(width, height, top, bottom, edge=None):
    rows = []
    for y in range(height):
        t = y / max(1, height - 1)
        colour = tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(3))
        row = []
        for x in range(width):
            row.append(edge if edge is not None and (x == 0 or x == width - 1) else colour)
        rows.append(row)
    return rows


def _timeline_part(width, kind):
    """A groove across the middle of the line; the caps round it off."""
    rows = []
    for y in range(LINE_H):
        row = []
        for x in range(width):
            in_groove = 4 <= y <= 6
            if kind == "left":
                in_groove = in_groove and x >= 3
            elif kind == "right":
                in_groove = in_groove and x <= width - 4
            row.append((120, 124, 132) if in_groove else (24, 24, 28))
        rows.append(row)
    return rows


def _thumb(render_alpha):
    looks = [(200, 204, 212), (240, 244, 255), (110, 150, 220)]
    faces = []
    for colour in looks:
        faces.append(render_alpha(THUMB_W, LINE_H, lambda x, y, colour=colour: colour,
                                  lambda x, y: (x - THUMB_W / 2) ** 2 + (y - LINE_H / 2) ** 2 <= 4.6 ** 2))
    return [sum((f[y] for f in faces), []) for y in range(LINE_H)]


def pictures(render_alpha, png_bytes):
    """name -> (bytes, width, height)"""
    out = {}
    glyphs = _glyphs()
    for rid, glyph in sorted(glyphs.items()):
        out["player_%d.png" % rid] = (png_bytes(BUTTON * 3, BUTTON, _button_strip(render_alpha, glyph), True),
                                      BUTTON * 3, BUTTON)
    for pid, rid in sorted(PAGE_BUTTONS.items()):
        out["player_page_%d.png" % pid] = out["player_%d.png" % rid]
    out["player_25300.png"] = (png_bytes(THUMB_W * 3, LINE_H, _thumb(render_alpha), True), THUMB_W * 3, LINE_H)
    top, bottom = (58, 60, 66), (20, 21, 24)
    out["player_25301.png"] = (png_bytes(4, BAR_H, _gradient(4, BAR_H, top, bottom, (90, 92, 98)), False), 4, BAR_H)
    out["player_25302.png"] = (png_bytes(8, BAR_H, _gradient(8, BAR_H, top, bottom), False), 8, BAR_H)
    out["player_25303.png"] = (png_bytes(4, BAR_H, _gradient(4, BAR_H, top, bottom, (90, 92, 98)), False), 4, BAR_H)
    out["player_25304.png"] = (png_bytes(6, LINE_H, _timeline_part(6, "left"), False), 6, LINE_H)
    out["player_25305.png"] = (png_bytes(8, LINE_H, _timeline_part(8, "middle"), False), 8, LINE_H)
    out["player_25306.png"] = (png_bytes(6, LINE_H, _timeline_part(6, "right"), False), 6, LINE_H)
    return out
