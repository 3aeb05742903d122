"""Pictures of the pages with a file list (conversion, burning): the list toolbar's strip
(add, remove, up, down on the toolbars' grey), the section icons 207 (target format) and
210 (files), and the conversion list's status images (waiting, converted, failed on
magenta). Deterministic: the same bytes on every run."""

GREY = (192, 192, 192)      # the transparent colour of toolbar bitmaps
MAGENTA = (255, 0, 255)     # the mask colour of the status images


def _add(x, y):
    return (6.5 <= x <= 9.5 and 2.5 <= y <= 13.5) or (2.5 <= x <= 13.5 and 6.5 <= y <= 9.5)


def _remove(x, y):
    cx, cy = x - 8, y - 8
    return abs(cx) <= 5.2 and abs(cy) <= 5.2 and (abs(cx - cy) <= 1.5 or abs(cx + cy) <= 1.5)


def _up(x, y):
    # a triangle pointing up over a stem
    return (2.5 <= y <= 8.5 and abs(x - 8) <= (y - 2.5) + 0.3) or (6.5 <= x <= 9.5 and 8.5 <= y <= 13.5)


def _down(x, y):
    return _up(x, 16 - y)


_GLYPHS = [(_add, (30, 140, 60)), (_remove, (190, 40, 40)), (_up, (40, 80, 170)), (_down, (40, 80, 170))]


def _glyph_image(mark, colour):
    # hard edges: every pixel is the glyph's colour or the toolbar's transparent grey
    dark = tuple(max(0, c - 50) for c in colour)
    return [[(colour if x + y < 16 else dark) if mark(x + 0.5, y + 0.5) else GREY for x in range(16)]
            for y in range(16)]


def file_list_toolbar(bmp_bytes):
    """The toolbar strip of commands 32813-32816 in button order, 64x16."""
    icons = [_glyph_image(m, c) for m, c in _GLYPHS]
    rows = [sum((ic[y] for ic in icons), []) for y in range(16)]
    return (bmp_bytes(64, 16, rows), 64, 16)


def _status_images(render):
    # 0 waiting: a grey ring; 1 converted: a green tick; 2 failed or cancelled: a red cross
    def waiting(x, y):
        r = (x - 8) ** 2 + (y - 8) ** 2
        return 9.5 <= r <= 25 or (7.2 <= x <= 8.8 and 4.5 <= y <= 8.6) or (7.2 <= y <= 8.8 and 7.2 <= x <= 11.2)

    def tick(x, y, w=1.6):
        def seg(ax, ay, bx, by):
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)))
            return ((x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2) ** 0.5 <= w
        return seg(3, 8.5, 6.5, 12) or seg(6.5, 12, 13, 4)

    parts = [
        render(16, 16, lambda x, y: (110, 110, 110), waiting, MAGENTA),
        render(16, 16, lambda x, y: (30, 150, 50), tick, MAGENTA),
        render(16, 16, lambda x, y: (200, 30, 30), _remove, MAGENTA),
    ]
    return [sum((p[y] for p in parts), []) for y in range(16)]


def _section_icon(colour, mark, render_alpha):
    dark = tuple(max(0, c - 60) for c in colour)

    def shade(x, y):
        if mark(x, y):
            return (255, 255, 255)
        t = min(1.0, max(0.0, (x + y) / 32.0))
        return tuple(int(round(colour[i] + (dark[i] - colour[i]) * t)) for i in range(3))

    return render_alpha(16, 16, shade, lambda x, y: (x - 8) ** 2 + (y - 8) ** 2 <= 7.6 ** 2)


def _format_mark(x, y):
    # two arrows turning into each other: the conversion
    return ((4 <= x <= 10 and 5 <= y <= 6.5) or (9 <= x <= 12 and abs(y - 5.75) <= (12 - x) * 0.7 + 0.2)
            or (6 <= x <= 12 and 9.5 <= y <= 11) or (4 <= x <= 7 and abs(y - 10.25) <= (x - 4) * 0.7 + 0.2))


def _files_mark(x, y):
    # two sheets, one behind the other
    front = 5 <= x <= 11 and 5 <= y <= 12.5 and not (6 <= x <= 10 and 6 <= y <= 11.5)
    back = 7 <= x <= 13 and 3 <= y <= 10.5 and not (8 <= x <= 12 and 4 <= y <= 9.5) and not (5 <= x <= 11 and 5 <= y <= 12.5)
    lines = 7 <= x <= 9 and (7 <= y <= 7.8 or 9 <= y <= 9.8)
    return front or back or lines


def pictures(render, render_alpha, png_bytes, bmp_bytes):
    out = {}
    out["convert_status.bmp"] = (bmp_bytes(48, 16, _status_images(render)), 48, 16)
    out["sonvix_icon_207.png"] = (png_bytes(16, 16, _section_icon((40, 120, 170), _format_mark, render_alpha), True),
                                  16, 16)
    out["sonvix_icon_210.png"] = (png_bytes(16, 16, _section_icon((200, 130, 20), _files_mark, render_alpha), True),
                                  16, 16)
    return out
