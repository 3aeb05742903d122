"""The timeline control's pictures: tool buttons (three faces side by side: normal, hot,
pressed; corners cut to magenta), the two texture rows and the cursors."""

FACE_W = 20
FACE_H = 18
TEXTURE_W = 16
TEXTURE_H = 6  # the height of the texture rows and of the position grips


def _tri(ax, ay, bx, by, cx, cy):
    def inside(x, y):
        d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
        d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
        d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
        neg = d1 < 0 or d2 < 0 or d3 < 0
        pos = d1 > 0 or d2 > 0 or d3 > 0
        return not (neg and pos)
    return inside


def _box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def _ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def _any(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def _line(x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    n2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / n2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return inside


# Glyphs on a 20x18 face, centred near (10, 9).
def _glyphs():
    cy = 9
    play = _tri(7, 4, 7, 14, 14, cy)
    back = _tri(13, 4, 13, 14, 6, cy)
    speaker = _any(_box(4, 7, 7, 11), _tri(6, cy, 10, 4, 10, 14))
    lens = _any(_ring(8, 8, 5, 3.6), _line(11.5, 11.5, 15.5, 15.5, 2.2))
    minus = _box(5.5, 7.4, 10.5, 8.6)
    plus = _any(minus, _box(7.4, 5.5, 8.6, 10.5))
    return {
        28034: play,                                                        # play
        28046: back,                                                        # play backwards
        28029: _box(6, 5, 14, 13),                                          # stop
        28043: _any(_box(6, 5, 9, 13), _box(11, 5, 14, 13)),                # pause
        28042: _any(_box(4, 5, 6, 13), _tri(11, 4, 11, 14, 6, cy), _tri(16, 4, 16, 14, 11, cy)),
        28040: _any(_box(14, 5, 16, 13), _tri(4, 4, 4, 14, 9, cy), _tri(9, 4, 9, 14, 14, cy)),
        28041: _any(_box(12, 5, 14, 13), _tri(11, 4, 11, 14, 6, cy)),       # previous key frame
        28039: _any(_box(6, 5, 8, 13), _tri(9, 4, 9, 14, 14, cy)),          # next key frame
        28037: _any(speaker, lambda x, y: x > 11.5 and _ring(10, cy, 6, 4.8)(x, y)),                         # sound on
        28038: _any(speaker, _line(12, 6, 16, 12, 1.6), _line(16, 6, 12, 12, 1.6)),  # sound off
        28035: _any(lens, minus),                                           # zoom out
        28036: _any(lens, plus),                                            # zoom in
        28050: _any(lens, plus),                                            # zoom (Ctrl: out)
        28045: lambda x, y: False,                                          # speed: text only
    }


def button_strip(render, glyph, face_w=FACE_W):
    """Three faces: normal, hot, pressed; rounded corners cut to the key colour."""
    looks = [((246, 248, 250), (206, 212, 222), (52, 60, 80), (120, 128, 140)),
             ((236, 246, 255), (176, 210, 240), (20, 60, 120), (60, 110, 170)),
             ((190, 200, 214), (226, 232, 240), (10, 30, 70), (40, 80, 130))]
    faces = []
    for top, bottom, ink, edge in looks:
        def shade(x, y, top=top, bottom=bottom, ink=ink, edge=edge):
            if x < 1 or y < 1 or x >= face_w - 1 or y >= FACE_H - 1:
                return edge
            if glyph(x, y):
                return ink
            t = y / FACE_H
            return tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(3))

        def cut(x, y):
            r = 3.0
            cx = min(max(x, r), face_w - r)
            cy = min(max(y, r), FACE_H - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        faces.append(render(face_w, FACE_H, shade, cut))
    return [sum((f[y] for f in faces), []) for y in range(FACE_H)]


def texture(focused):
    """A film-perforation row: light holes on a dark band (bluer while focused)."""
    band = (30, 50, 110) if focused else (70, 70, 76)
    hole = (210, 225, 255) if focused else (180, 180, 184)
    rows = []
    for y in range(TEXTURE_H):
        row = []
        for x in range(TEXTURE_W):
            inside = 5 <= x < 11 and 1 <= y < TEXTURE_H - 1
            row.append(hole if inside else band)
        rows.append(row)
    return rows


def _cursor(cursor_bytes, shape, outline, hotspot):
    """32x32 monochrome cursor: `shape` black, its `outline` ring white, the rest transparent."""
    xor_rows, and_rows = [], []
    for y in range(32):
        xr, ar = [], []
        for x in range(32):
            px, py = x + 0.5, y + 0.5
            if shape(px, py):
                xr.append(0)
                ar.append(0)
            elif outline(px, py):
                xr.append(1)
                ar.append(0)
            else:
                xr.append(0)
                ar.append(1)
        xor_rows.append(xr)
        and_rows.append(ar)
    return cursor_bytes(32, 32, xor_rows, and_rows, hotspot)


def _grow(shape, d=1.0):
    return lambda x, y: any(shape(x + dx, y + dy) for dx in (-d, 0, d) for dy in (-d, 0, d))


def cursors(cursor_bytes):
    c = 16
    arrows = _any(_line(4, c, 28, c, 2), _tri(2, c, 8, c - 5, 8, c + 5), _tri(30, c, 24, c - 5, 24, c + 5),
                  _line(c, 9, c, 23, 2))
    arrows_bold = _any(_line(4, c, 28, c, 4), _tri(1, c, 9, c - 7, 9, c + 7), _tri(31, c, 23, c - 7, 23, c + 7),
                       _box(c - 3, 8, c + 3, 24))
    plus = _any(_box(c - 1, 4, c + 1, 28), _box(4, c - 1, 28, c + 1))
    remove = _any(_ring(c, c, 11, 8.5), _line(9, 9, 23, 23, 3), _line(23, 9, 9, 23, 3))
    return {
        "timeline_move.cur": _cursor(cursor_bytes, arrows, _grow(arrows), (c, c)),          # 28025
        "timeline_moving.cur": _cursor(cursor_bytes, arrows_bold, _grow(arrows_bold), (c, c)),  # 28026
        "timeline_create.cur": _cursor(cursor_bytes, plus, _grow(plus), (c, c)),             # 28028
        "timeline_remove.cur": _cursor(cursor_bytes, remove, _grow(remove), (c, c)),         # 28020
    }


def pictures(render, png_bytes, cursor_bytes):
    """name -> (bytes, width, height)"""
    out = {}
    for rid, glyph in sorted(_glyphs().items()):
        face_w = 32 if rid == 28045 else FACE_W  # the speed button carries its speed as text
        strip = button_strip(render, glyph, face_w)
        out["timeline_%d.png" % rid] = (png_bytes(face_w * 3, FACE_H, strip, False), face_w * 3, FACE_H)
    out["timeline_texture_focus.png"] = (png_bytes(TEXTURE_W, TEXTURE_H, texture(True), False), TEXTURE_W, TEXTURE_H)
    out["timeline_texture.png"] = (png_bytes(TEXTURE_W, TEXTURE_H, texture(False), False), TEXTURE_W, TEXTURE_H)
    for name, data in cursors(cursor_bytes).items():
        out[name] = (data, 32, 32)
    return out
