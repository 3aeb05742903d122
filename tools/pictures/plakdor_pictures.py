"""The label editor's pictures: standard and format toolbar strips (cold and hot), the
outlook bar's background and part buttons, the toolbox's tool buttons, the view's
software cursors (combined by AND: white is transparent) and the program and document
icons."""
import struct

from timeline_pictures import _tri, _box, _ring, _any, _line

BTN_W, BTN_H = 16, 15


def _ico_bytes(size, pixels):
    """A 32-bit icon (one image, alpha in the pixels, AND mask from the alpha)."""
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    for row in reversed(pixels):
        for p in row:
            a = p[3] if len(p) > 3 else 255
            xor += bytes((p[2], p[1], p[0], a))
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        line = bytearray(stride)
        for x, p in enumerate(row):
            if (p[3] if len(p) > 3 else 255) < 128:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    image = info + bytes(xor) + bytes(mask)
    head = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return head + entry + image


def _glyph(render, w, h, mark, ink, face, key=None):
    """A button face of w x h: the mark in ink over the face colour."""
    return render(w, h, lambda x, y: ink if mark(x, y) else face)


def _letter_b(x, y):
    return (_box(4, 2, 7, 13)(x, y) or _ring(7.5, 5, 3, 1.5)(x, y) and x >= 7
            or _ring(8, 10, 3.2, 1.6)(x, y) and x >= 7.5)


def _letter_i(x, y):
    return _line(9.5, 2.5, 6.5, 12.5, 2.2)(x, y) or _box(6, 2, 12, 3.5)(x, y) or _box(4, 11.5, 10, 13)(x, y)


def _letter_u(x, y):
    return (_box(4, 2, 6, 10)(x, y) or _box(10, 2, 12, 10)(x, y) or _ring(8, 9, 4, 2)(x, y) and y >= 9
            or _box(3, 13, 13, 14)(x, y))


def _lines(align):
    def mark(x, y):
        for i, (y0, full) in enumerate(((2, True), (5, False), (8, True), (11, False))):
            w = 12 if full else 8
            x0 = {"left": 2, "center": 8 - w / 2, "right": 14 - w}[align]
            if _box(x0, y0, x0 + w, y0 + 1.5)(x, y):
                return True
        return False
    return mark


def _bullets(x, y):
    return any(_ring(3, cy, 1.5, 0)(x, y) or _box(6, cy - 0.75, 14, cy + 0.75)(x, y) for cy in (3.5, 7.5, 11.5))


KEY = (192, 192, 192)  # the transparent colour of toolbar bitmaps


def _quad(ax, ay, bx, by, cx, cy, dx, dy):
    return _any(_tri(ax, ay, bx, by, cx, cy), _tri(ax, ay, cx, cy, dx, dy))


def _framed(shape, inner, fill, edge=(60, 60, 60)):
    """Layers of a filled shape with a one-pixel edge: the shape in the edge colour, its inner
    shape (one pixel smaller) in the fill."""
    return [(inner, fill), (shape, edge)]


def _page(x0, y0, x1, y1, fold):
    """A sheet with its top right corner folded over."""
    body = _any(_box(x0, y0 + fold, x1, y1), _quad(x0, y0, x1 - fold, y0, x1, y0 + fold, x0, y0 + fold))
    inner = _any(_box(x0 + 1, y0 + fold, x1 - 1, y1 - 1),
                 _quad(x0 + 1, y0 + 1, x1 - fold - 0.4, y0 + 1, x1 - 1, y0 + fold + 0.4, x0 + 1, y0 + fold))
    return body, inner


def _text_lines(x0, x1, ys):
    return _any(*[_box(x0, y, x1, y + 1) for y in ys])


def _standard_icons():
    """The standard toolbar's eight 16 x 15 pictures as lists of (shape, colour) layers, the
    first layer that covers a point gives its colour; New, Open, Save, Cut, Copy, Paste, Print,
    About."""
    paper, ink, lines = (255, 255, 255), (60, 60, 60), (120, 140, 170)
    page, page_in = _page(3, 0.5, 13, 14.5, 3.5)
    new = [(_tri(9.5, 1.5, 12, 4, 9.5, 4), (200, 200, 200)), (page_in, paper), (page, ink)]
    folder_back = _any(_box(1, 3, 6, 5), _box(1, 4, 13, 13))
    folder_front = _quad(3.5, 7, 15.5, 7, 13, 13, 1, 13)
    open_ = ([(_quad(4.3, 8, 14.2, 8, 12.3, 12, 2.3, 12), (252, 214, 90)), (folder_front, (150, 105, 20))]
             + _framed(folder_back, _any(_box(2, 4, 5, 5), _box(2, 5, 12, 12)), (236, 184, 56), (150, 105, 20)))
    disk = _any(_box(1.5, 1.5, 14.5, 14.5))
    save = ([(_box(4.5, 2.5, 11.5, 6.5), paper), (_box(5, 10, 11, 14.5), (200, 205, 215)), (_box(6.5, 11, 8, 13.5), (70, 80, 100))]
            + _framed(disk, _box(2.5, 2.5, 13.5, 13.5), (50, 95, 185), (25, 50, 110)))
    blade = (150, 155, 165)
    cut = [(_ring(4.2, 11.3, 3.0, 1.5), (190, 30, 40)), (_ring(11.8, 11.3, 3.0, 1.5), (190, 30, 40)),
           (_line(6, 9.5, 11.5, 1, 1.6), blade), (_line(10, 9.5, 4.5, 1, 1.6), blade)]
    back, back_in = _page(1, 0.5, 10, 10.5, 3)
    front, front_in = _page(6, 4.5, 15, 14.5, 3)
    copy = ([(_text_lines(8, 13, (8, 10, 12)), lines), (front_in, paper), (front, ink),
             (_text_lines(3, 7, (4, 6, 8)), lines), (back_in, paper), (back, ink)])
    board = _any(_box(1.5, 2, 12.5, 14.5))
    clip = _box(4, 0.5, 10, 3.5)
    sheet, sheet_in = _page(7, 5.5, 15, 14.5, 2.5)
    paste = ([(_text_lines(8.5, 13, (9, 11, 13)), lines), (sheet_in, paper), (sheet, ink),
              (_box(5, 1.5, 9, 2.5), (230, 230, 235)), (clip, (110, 110, 120))]
             + _framed(board, _box(2.5, 3, 11.5, 13.5), (196, 140, 72), (110, 70, 25)))
    body = _box(0.5, 5.5, 15.5, 11.5)
    print_ = ([(_box(4, 9, 12, 14.5), paper), (_box(3, 8, 13, 9.5), ink), (_box(12.5, 7, 14, 8.5), (40, 200, 60))]
              + _framed(body, _box(1.5, 6.5, 14.5, 10.5), (175, 178, 190), ink)
              + [(_text_lines(5, 11, (2, 4)), lines), (_box(4, 0.5, 12, 6), paper),
                 (_box(3.5, 0, 12.5, 6), ink)])
    disc = lambda x, y: (x - 8) ** 2 + (y - 7.5) ** 2 <= 7.2 ** 2
    disc_in = lambda x, y: (x - 8) ** 2 + (y - 7.5) ** 2 <= 6.2 ** 2
    about = ([(_any(_box(7, 6, 9, 12), _ring(8, 3.8, 1.2, 0)), paper)]
             + _framed(disc, disc_in, (40, 100, 200), (20, 55, 130)))
    return [new, open_, save, cut, copy, paste, print_, about]


def _icon_strip(render, icons, tone):
    """The pictures side by side on the transparent grey, every colour passed through tone."""
    rows = None
    for layers in icons:
        def shade(x, y, layers=layers):
            for shape, colour in layers:
                if shape(x, y):
                    return tone(colour)
            return KEY
        part = render(BTN_W, BTN_H, shade, lambda x, y, layers=layers: any(s(x, y) for s, _ in layers), KEY)
        rows = part if rows is None else [a + b for a, b in zip(rows, part)]
    return rows


def _strip(render, marks, ink, face):
    rows = None
    for m in marks:
        part = _glyph(render, BTN_W, BTN_H, m, ink, face)
        rows = part if rows is None else [a + b for a, b in zip(rows, part)]
    return rows


def _format_marks():
    font = _any(_tri(1, 13, 5, 2, 9, 13), _box(11, 7, 14, 13))
    size = _any(_box(2, 3, 4, 13), _box(6, 6, 8, 13), _box(10, 9, 12, 13))
    colour = _any(_tri(3, 11, 8, 1, 13, 11), _box(1, 12, 15, 15))
    return [font, size, _letter_b, _letter_i, _letter_u, colour,
            _lines("left"), _lines("center"), _lines("right"), _bullets]


def _part_button(render, kind):
    """32 x 32 buttons of the outlook bar: a CD, a front cover, an opened cover, a back cover."""
    ink, face, paper = (40, 60, 120), (230, 235, 245), (255, 255, 255)
    if kind == "cd":
        return render(32, 32, lambda x, y: (170, 180, 200) if _ring(16, 16, 14, 3)(x, y)
                      else ink if _ring(16, 16, 15, 14)(x, y) or _ring(16, 16, 4, 3)(x, y) else face)
    if kind == "front":
        return render(32, 32, lambda x, y: ink if _box(5, 4, 27, 28)(x, y) and not _box(7, 6, 25, 26)(x, y)
                      else (120, 150, 210) if _box(9, 9, 23, 19)(x, y) else paper if _box(7, 6, 25, 26)(x, y) else face)
    if kind == "inside":
        return render(32, 32, lambda x, y: ink if _box(2, 6, 30, 26)(x, y) and not (_box(4, 8, 15, 24)(x, y) or _box(17, 8, 28, 24)(x, y))
                      else paper if _box(2, 6, 30, 26)(x, y) else face)
    return render(32, 32, lambda x, y: ink if _box(3, 6, 29, 26)(x, y) and not _box(6, 6, 26, 26)(x, y)
                  or _box(8, 10, 24, 11.5)(x, y) or _box(8, 14, 24, 15.5)(x, y) or _box(8, 18, 20, 19.5)(x, y)
                  else paper if _box(3, 6, 29, 26)(x, y) else face)


def _tool_button(render, kind):
    """24 x 24 tool buttons of the toolbox."""
    ink, face = (20, 20, 20), (236, 233, 216)
    marks = {
        "rect": lambda x, y: _box(4, 6, 20, 18)(x, y) and not _box(6, 8, 18, 16)(x, y),
        "ellipse": lambda x, y: 1 - 0.22 <= ((x - 12) / 9) ** 2 + ((y - 12) / 6) ** 2 <= 1,
        "line": _line(4, 19, 20, 5, 2),
        "richtext": _any(_tri(4, 19, 9, 5, 14, 19), _box(15, 12, 20, 19)),
        "select": _any(_tri(6, 3, 6, 19, 16, 14), _line(10, 14, 14, 21, 2.5)),
        "texteffect": lambda x, y: _ring(12, 14, 9, 7)(x, y) and y < 14,
        "picture": lambda x, y: (_box(3, 5, 21, 19)(x, y) and not _box(5, 7, 19, 17)(x, y)) or _tri(6, 16, 11, 9, 16, 16)(x, y),
        "serial": _any(_box(5, 5, 7, 19), _box(10, 5, 12, 19), _box(3, 9, 15, 11), _box(3, 13, 15, 15), _box(17, 5, 20, 19)),
    }
    return render(24, 24, lambda x, y: ink if marks[kind](x, y) else face)


def _cursor_bitmap(render, kind):
    """16 x 16 software cursors: black marks on white (white vanishes when ANDed)."""
    ink, white = (0, 0, 0), (255, 255, 255)
    arrows = {
        "move": _any(_line(8, 1, 8, 15, 1.4), _line(1, 8, 15, 8, 1.4), _tri(8, 0, 5, 4, 11, 4), _tri(8, 16, 5, 12, 11, 12),
                     _tri(0, 8, 4, 5, 4, 11), _tri(16, 8, 12, 5, 12, 11)),
        "ns": _any(_line(8, 2, 8, 14, 1.4), _tri(8, 0, 4, 5, 12, 5), _tri(8, 16, 4, 11, 12, 11)),
        "nesw": _any(_line(3, 13, 13, 3, 1.4), _tri(14, 2, 8, 3, 13, 8), _tri(2, 14, 3, 8, 8, 13)),
        "nwse": _any(_line(3, 3, 13, 13, 1.4), _tri(2, 2, 8, 3, 3, 8), _tri(14, 14, 13, 8, 8, 13)),
        "we": _any(_line(2, 8, 14, 8, 1.4), _tri(0, 8, 5, 4, 5, 12), _tri(16, 8, 11, 4, 11, 12)),
        "none": lambda x, y: False,
    }
    return render(16, 16, lambda x, y: ink if arrows[kind](x, y) else white)


def _program_icon(render, size):
    disc = _ring(size / 2, size / 2, size / 2 - 1, size / 8)
    label = _box(size * 0.2, size * 0.58, size * 0.8, size * 0.72)

    def shade(x, y):
        if label(x, y):
            return (230, 120, 40, 255)
        if disc(x, y):
            t = (x + y) / (2 * size)
            return (int(120 + 100 * t), int(150 + 80 * t), 235, 255)
        return (0, 0, 0, 0)
    return render(size, size, shade)


def pictures(render, png_bytes, bmp_bytes):
    out = {}
    face = (212, 208, 200)
    # The standard toolbar: coloured pictures (hot and plain), softened towards grey when
    # the mouse is elsewhere (cold).
    std = _standard_icons()
    full = _icon_strip(render, std, lambda c: c)
    soft = _icon_strip(render, std, lambda c: tuple(int(round(v * 0.75 + 150 * 0.25)) for v in c))
    out["plakdor_toolbar.bmp"] = (bmp_bytes(BTN_W * 8, BTN_H, full), BTN_W * 8, BTN_H)
    out["plakdor_toolbar_cold.bmp"] = (bmp_bytes(BTN_W * 8, BTN_H, soft), BTN_W * 8, BTN_H)
    out["plakdor_toolbar_hot.bmp"] = (bmp_bytes(BTN_W * 8, BTN_H, full), BTN_W * 8, BTN_H)
    fmt = _format_marks()
    out["plakdor_formatbar.bmp"] = (bmp_bytes(BTN_W * 10, BTN_H, _strip(render, fmt, (30, 30, 30), face)), BTN_W * 10, BTN_H)
    out["plakdor_outlook_back.bmp"] = (bmp_bytes(64, 64, render(64, 64, lambda x, y: (int(150 + x), int(160 + x), 190 + int(y / 2)))), 64, 64)
    for kind in ("cd", "front", "inside", "back"):
        out["plakdor_part_%s.bmp" % kind] = (bmp_bytes(32, 32, _part_button(render, kind)), 32, 32)
    for kind in ("rect", "ellipse", "line", "richtext", "select", "texteffect", "picture", "serial"):
        out["plakdor_tool_%s.bmp" % kind] = (bmp_bytes(24, 24, _tool_button(render, kind)), 24, 24)
    for kind in ("move", "we", "ns", "nwse", "nesw", "none"):
        out["plakdor_cursor_%s.bmp" % kind] = (bmp_bytes(16, 16, _cursor_bitmap(render, kind)), 16, 16)
    out["plakdor.ico"] = (_ico_bytes(32, _program_icon(render, 32)), 32, 32)
    page = _box(6, 2, 26, 30)
    mark = _ring(16, 17, 7, 2)
    out["plakdor_doc.ico"] = (_ico_bytes(32, render(32, 32, lambda x, y: (120, 150, 230, 255) if mark(x, y)
                                                      else (250, 250, 250, 255) if page(x, y) else (0, 0, 0, 0))), 32, 32)
    return out
