"""Pictures of the main program's update, settings, views and about pages: 16x16 section
label icons (a coloured disc with a white mark, transparent outside) and the about page's
logo (magenta where the page's background shows through)."""


def _disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def _box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def _ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def _any(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def _line(ax, ay, bx, by, w, segment_dist):
    return lambda x, y: segment_dist(x, y, ax, ay, bx, by) <= w


# icon name -> (png id, disc colour, mark builder)
def _marks(segment_dist):
    return {
        # current version: a tick
        186: ((40, 140, 60), _any(_line(4.5, 8.5, 7, 11, 1.1, segment_dist), _line(7, 11, 11.5, 5, 1.1, segment_dist))),
        # security information: a shield outline with a bar
        182: ((30, 90, 170), _any(_box(5, 4, 11, 6), _box(5, 4, 7, 10), _box(9, 4, 11, 10),
                                  _line(6, 10, 8, 12.5, 1.0, segment_dist), _line(10, 10, 8, 12.5, 1.0, segment_dist))),
        # internet radio: waves
        221: ((230, 120, 20), _any(_disc(8, 9.5, 1.5), _ring(8, 9.5, 4.6, 3.5), _ring(8, 9.5, 2.4, 2.4))),
        # disc burning: a disc
        184: ((200, 50, 50), _any(_ring(8, 8, 5, 3.6), _ring(8, 8, 1.6, 0.8))),
        # audio reading: an arrow down
        208: ((120, 70, 170), _any(_box(7, 3.5, 9, 9), _line(4.5, 8, 8, 12, 1.1, segment_dist),
                                   _line(11.5, 8, 8, 12, 1.1, segment_dist))),
        # menu entries: three lines
        216: ((60, 120, 150), _any(_box(4, 4.5, 12, 6), _box(4, 7.5, 12, 9), _box(4, 10.5, 12, 12))),
        # start with: a play triangle
        215: ((40, 140, 60), lambda x, y: 5.5 <= x <= 11.5 and abs(y - 8) <= (11.5 - x) * 0.6),
        # support mail: an envelope
        224: ((90, 100, 120), _any(_box(4, 5, 12, 6), _box(4, 10.5, 12, 11.5), _box(4, 5, 5, 11.5), _box(11, 5, 12, 11.5),
                                   _line(4.5, 5.5, 8, 8.5, 0.7, segment_dist), _line(11.5, 5.5, 8, 8.5, 0.7, segment_dist))),
        # support web: a globe
        226: ((30, 110, 180), _any(_ring(8, 8, 4.6, 3.7), _box(3.5, 7.5, 12.5, 8.5), _box(7.5, 3.5, 8.5, 12.5))),
        # version: an "i"
        223: ((240, 150, 30), _any(_disc(8, 4.8, 1.1), _box(7, 7, 9, 12))),
    }


def _icon(colour, mark, render_alpha):
    dark = tuple(max(0, c - 60) for c in colour)

    def shade(x, y):
        if mark(x, y):
            return (255, 255, 255)
        t = min(1.0, max(0.0, (x + y) / 32.0))
        return tuple(int(round(colour[i] + (dark[i] - colour[i]) * t)) for i in range(3))

    return render_alpha(16, 16, shade, _disc(8, 8, 7.6))


def _logo(render, rounded_rect):
    w, h = 200, 54

    def shade(x, y):
        # a warm band, darker to the right, with a white sound wave across it
        t = x / float(w)
        base = (int(247 - 60 * t), int(148 - 70 * t), int(29 + 20 * t))
        import math
        wave = 27 + 11 * math.sin(x / 9.0) * math.exp(-((x - 100) / 70.0) ** 2)
        if abs(y - wave) <= 1.6 and 14 <= x <= w - 14:
            return (255, 255, 255)
        return base

    return render(w, h, shade, rounded_rect(1, 1, w - 1, h - 1, 10))


def pictures(render, render_alpha, rounded_rect, png_bytes, bmp_bytes, segment_dist):
    out = {}
    for pid, (colour, mark) in sorted(_marks(segment_dist).items()):
        out["sonvix_icon_%d.png" % pid] = (png_bytes(16, 16, _icon(colour, mark, render_alpha), True), 16, 16)
    out["sonvix_about_logo.bmp"] = (bmp_bytes(200, 54, _logo(render, rounded_rect)), 200, 54)
    return out
