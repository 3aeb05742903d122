"""Pictures of the task progress dialog: the log list's icons by message type."""


def _log_icon(kind, render):
    """One 16x16 icon on magenta: 0 finished with errors (amber triangle, '!'), 1 start
    (blue arrow), 2 failed (red disc, white cross), 3 note (blue disc, 'i'), 4 finished
    (green disc, white tick)."""
    white = (255, 255, 255)

    def disc(x, y):
        return (x - 8) ** 2 + (y - 8) ** 2 <= 7.3 ** 2

    def triangle(x, y):
        return 1 <= y <= 15 and abs(x - 8) <= (y - 1) * 0.5 + 0.6

    def arrow(x, y):
        return 2 <= x <= 14 and abs(y - 8) <= (14 - x) * 0.55 + 0.3

    def stroke(x, y, ax, ay, bx, by, w):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= w * w

    if kind == 0:
        body, cut = (230, 170, 20), triangle

        def mark(x, y):
            return abs(x - 8) <= 1.0 and (5 <= y <= 10.5 or 12 <= y <= 13.8)
        mark_colour = (40, 30, 0)
    elif kind == 1:
        body, cut = (40, 100, 200), arrow
        mark, mark_colour = (lambda x, y: False), white
    elif kind == 2:
        body, cut = (200, 40, 40), disc

        def mark(x, y):
            return stroke(x, y, 5, 5, 11, 11, 1.1) or stroke(x, y, 11, 5, 5, 11, 1.1)
        mark_colour = white
    elif kind == 3:
        body, cut = (40, 100, 200), disc

        def mark(x, y):
            return abs(x - 8) <= 1.0 and (7 <= y <= 12.5 or 3.5 <= y <= 5.3)
        mark_colour = white
    else:
        body, cut = (30, 150, 60), disc

        def mark(x, y):
            return stroke(x, y, 4.5, 8.5, 7, 11, 1.1) or stroke(x, y, 7, 11, 11.5, 5, 1.1)
        mark_colour = white

    def shade(x, y):
        return mark_colour if mark(x, y) else body
    return render(16, 16, shade, cut)


def pictures(render, hstack, bmp_bytes):
    icons = hstack(*[_log_icon(k, render) for k in range(5)])
    return {"kwf_log_icons.bmp": (bmp_bytes(80, 16, icons), 80, 16)}
