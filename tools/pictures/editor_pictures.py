"""Pictures of the audio editor page: the strips of its two toolbars (174, 175) and the
editor section's icon 220 (a wave on the section icons' round ground). Deterministic: the
same bytes on every run."""

import math

import convert_pictures

GREY = (192, 192, 192)  # the transparent colour of toolbar bitmaps


def _wave(x, y, amp=4.0, top=0.0):
    return abs(y - 7.5 - top - amp * math.sin((x - 1) / 14.0 * 2 * math.pi)) <= 0.9


def _sheet(x, y):
    return 3 <= x <= 12 and 1 <= y <= 14 and (x in (3, 12) or y in (1, 14) or (x >= 9 and y <= 4 and x - 9 >= y - 1))


def _arrow_turn(x, y, mirrored):
    if mirrored:
        x = 15 - x
    cx, cy = x - 8.5, y - 9
    ring = 14 <= cx * cx + cy * cy <= 26 and cy <= 0.5
    head = 1 <= x <= 6 and 8 <= y <= 13 and (x - 1) + (y - 8) <= 5 and y >= 8
    return ring and x >= 4 or head


def _magnifier(x, y):
    r = (x - 6.5) ** 2 + (y - 6.5) ** 2
    return 13 <= r <= 24 or (10 <= x <= 14 and 10 <= y <= 14 and abs(x - y) <= 1)


def _glyph(kind, x, y):
    cx, cy = x - 7.5, y - 7.5
    if kind == "new":
        return _sheet(x, y)
    if kind == "open":
        return (1 <= x <= 14 and 5 <= y <= 13 and (x in (1, 14) or y in (5, 13))) or (1 <= x <= 6 and 3 <= y <= 4)
    if kind == "save":
        return (2 <= x <= 13 and 2 <= y <= 13 and (x in (2, 13) or y in (2, 13))) or (5 <= x <= 10 and 2 <= y <= 6) \
            or (4 <= x <= 11 and 9 <= y <= 13)
    if kind == "cut":
        blade = abs((x - 4) - (y - 1) * 0.55) <= 0.8 and y <= 9 or abs((11 - x) - (y - 1) * 0.55) <= 0.8 and y <= 9
        rings = 2.5 <= (x - 4.5) ** 2 + (y - 11.5) ** 2 <= 6.5 or 2.5 <= (x - 10.5) ** 2 + (y - 11.5) ** 2 <= 6.5
        return blade or rings
    if kind == "copy":
        back = 1 <= x <= 9 and 1 <= y <= 10 and (x in (1, 9) or y in (1, 10))
        front = 6 <= x <= 14 and 5 <= y <= 14 and (x in (6, 14) or y in (5, 14) or (y in (8, 11) and 8 <= x <= 12))
        return back and not (6 <= x <= 14 and 5 <= y <= 14) or front
    if kind == "paste":
        board = 2 <= x <= 12 and 2 <= y <= 14 and (x in (2, 12) or y in (2, 14))
        clip = 5 <= x <= 9 and 1 <= y <= 3
        return board or clip or (7 <= x <= 10 and 7 <= y <= 12 and (x in (7, 10) or y in (7, 12)))
    if kind == "undo":
        return _arrow_turn(x, y, False)
    if kind == "redo":
        return _arrow_turn(x, y, True)
    if kind == "zoomin":
        return _magnifier(x, y) or (4 <= x <= 9 and 6 <= y <= 7) or (6 <= x <= 7 and 4 <= y <= 9)
    if kind == "zoomout":
        return _magnifier(x, y) or (4 <= x <= 9 and 6 <= y <= 7)
    if kind == "zoomdefault":
        return (1 <= x <= 14 and 3 <= y <= 12 and (x in (1, 14) or y in (3, 12))) or (2 <= x <= 13 and _wave(x, y, 3))
    if kind == "play":
        return 4 <= x <= 12 and abs(cy) <= (x - 4) * 0.6 + 0.5 and abs(cy) <= (12 - x) + 2.5
    if kind == "pause":
        return (4 <= x <= 6 or 9 <= x <= 11) and 3 <= y <= 12
    if kind == "stop":
        return 4 <= x <= 11 and 4 <= y <= 11
    if kind == "record":
        return cx * cx + cy * cy <= 16
    if kind in ("levelup", "leveldown"):
        bars = any(x0 <= x <= x0 + 1 and y >= 13 - h for x0, h in ((1, 3), (4, 5), (7, 7)))
        arrow = 10 <= x <= 14 and (abs(x - 12) <= (y - 2) * 0.8 and 2 <= y <= 5 or 11 <= x <= 13 and 5 <= y <= 13) \
            if kind == "levelup" else \
            10 <= x <= 14 and (abs(x - 12) <= (13 - y) * 0.8 and 10 <= y <= 13 or 11 <= x <= 13 and 2 <= y <= 10)
        return bars or arrow
    if kind == "silence":
        return (1 <= x <= 14 and 7 <= y <= 8) or (x in (1, 14) and 4 <= y <= 11)
    if kind == "normalize":
        return (1 <= x <= 14 and y in (2, 13)) or (2 <= x <= 13 and abs(y - 7.5) <= 5 * abs(math.sin(x * 0.9)) and x % 2 == 0)
    if kind == "fadein":
        return 1 <= x <= 14 and x % 2 == 1 and abs(cy) <= x * 0.45
    if kind == "fadeout":
        return 1 <= x <= 14 and x % 2 == 1 and abs(cy) <= (15 - x) * 0.45
    if kind == "invert":
        return (1 <= x <= 14 and _wave(x, y, 4)) or (1 <= x <= 14 and y == 7 and x % 3 == 0)
    if kind == "reverse":
        return (3 <= x <= 14 and 6 <= y <= 9) or (1 <= x <= 6 and abs(cy) <= (x - 1) * 1.1 + 0.5)
    return False


COLOURS = {
    "new": (70, 70, 90), "open": (200, 140, 30), "save": (40, 80, 170), "cut": (70, 70, 70), "copy": (40, 80, 170),
    "paste": (150, 100, 40), "undo": (40, 110, 170), "redo": (40, 110, 170), "zoomin": (60, 60, 60),
    "zoomout": (60, 60, 60), "zoomdefault": (30, 120, 150), "play": (30, 140, 60), "pause": (40, 80, 170),
    "stop": (70, 70, 70), "record": (200, 30, 30), "levelup": (30, 140, 60), "leveldown": (190, 90, 30),
    "silence": (90, 90, 90), "normalize": (120, 60, 160), "fadein": (30, 120, 150), "fadeout": (30, 120, 150),
    "invert": (40, 80, 170), "reverse": (150, 60, 120),
}

# Toolbars in button order (separators take no image).
MAIN_TOOLBAR = ["new", "open", "save", "cut", "copy", "paste", "undo", "redo", "zoomin", "zoomout", "zoomdefault",
                "play", "pause", "stop", "record"]
EFFECTS_TOOLBAR = ["levelup", "leveldown", "silence", "normalize", "fadein", "fadeout", "invert", "reverse"]


def _strip(kinds):
    return [[COLOURS[kinds[x // 16]] if _glyph(kinds[x // 16], x % 16, y) else GREY
             for x in range(16 * len(kinds))] for y in range(16)]


def _wave_mark(x, y):
    return 3 <= x <= 13 and abs(y - 8 - 3.2 * math.sin((x - 3) / 10.0 * 2 * math.pi)) <= 1.0


def pictures(render_alpha, png_bytes, bmp_bytes):
    out = {}
    for name, kinds in (("editor_toolbar_main.bmp", MAIN_TOOLBAR), ("editor_toolbar_effects.bmp", EFFECTS_TOOLBAR)):
        out[name] = (bmp_bytes(16 * len(kinds), 16, _strip(kinds)), 16 * len(kinds), 16)
    icon = convert_pictures._section_icon((60, 130, 90), _wave_mark, render_alpha)
    out["sonvix_icon_220.png"] = (png_bytes(16, 16, icon, True), 16, 16)
    return out
