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


def _standard_marks():
    new = _any(_box(4, 1, 12, 14), _tri(9, 1, 12, 1, 12, 4))
    open_ = _any(_box(1, 5, 11, 13), _tri(11, 7, 15, 7, 11, 13))
    save = _any(_box(2, 2, 14, 14))
    cut = _any(_ring(4.5, 11, 2.5, 1.2), _ring(11.5, 11, 2.5, 1.2), _line(5, 9, 11, 1, 1.3), _line(11, 9, 5, 1, 1.3))
    copy = _any(_box(1, 1, 9, 10), _box(6, 5, 14, 14))
    paste = _any(_box(2, 2, 11, 14), _box(7, 6, 15, 14))
    print_ = _any(_box(1, 6, 15, 12), _box(4, 1, 12, 6), _box(4, 11, 12, 14))
    about = _any(_box(7, 6, 9.5, 14), _ring(8.2, 3, 1.4, 0))
    return [new, open_, save, cut, copy, paste, print_, about]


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
    face, hot = (212, 208, 200), (236, 233, 216)
    std = _standard_marks()
    out["plakdor_toolbar.bmp"] = (bmp_bytes(BTN_W * 8, BTN_H, _strip(render, std, (40, 40, 40), face)), BTN_W * 8, BTN_H)
    out["plakdor_toolbar_cold.bmp"] = (bmp_bytes(BTN_W * 8, BTN_H, _strip(render, std, (110, 110, 110), face)), BTN_W * 8, BTN_H)
    out["plakdor_toolbar_hot.bmp"] = (bmp_bytes(BTN_W * 8, BTN_H, _strip(render, std, (20, 60, 160), hot)), BTN_W * 8, BTN_H)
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
