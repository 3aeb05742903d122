"""Pictures of the internet radio form: toolbar strips (1099, 206), mute and save-title
buttons, section icons. Deterministic: the same bytes on every run."""

GREY = (192, 192, 192)  # the transparent colour of toolbar bitmaps


def _glyph(kind, x, y):
    """True where the 16x16 glyph of kind covers pixel (x, y)."""
    cx, cy = x - 7.5, y - 7.5
    if kind == "play":
        return 4 <= x <= 12 and abs(cy) <= (x - 4) * 0.6 + 0.5 and abs(cy) <= (12 - x) + 0.5 + 2
    if kind == "stop":
        return 4 <= x <= 11 and 4 <= y <= 11
    if kind == "record":
        return cx * cx + cy * cy <= 16
    if kind == "stoprec":
        return (cx * cx + cy * cy <= 20) and not (6 <= x <= 9 and 6 <= y <= 9)
    if kind == "prev":
        return (2 <= x <= 3 and 4 <= y <= 11) or (4 <= x <= 12 and abs(cy) <= (12 - x) * 0.5 + 0.5)
    if kind == "next":
        return (12 <= x <= 13 and 4 <= y <= 11) or (3 <= x <= 11 and abs(cy) <= (x - 3) * 0.5 + 0.5)
    if kind == "import":
        return (3 <= x <= 12 and 9 <= y <= 12) or (6 <= x <= 9 and 2 <= y <= 8)
    if kind == "add":
        return (7 <= x <= 8 and 3 <= y <= 12) or (3 <= x <= 12 and 7 <= y <= 8)
    if kind == "delete":
        return abs(cx - cy) <= 1.2 and abs(cx) <= 5 or abs(cx + cy) <= 1.2 and abs(cx) <= 5
    if kind == "props":
        return 3 <= x <= 12 and 3 <= y <= 12 and (x in (3, 12) or y in (3, 6, 9, 12))
    if kind == "search":
        r = (cx + 1.5) ** 2 + (cy + 1.5) ** 2
        return 9 <= r <= 20 or (9 <= x <= 12 and 9 <= y <= 12 and abs(x - y) <= 1)
    if kind == "online":
        r = cx * cx + cy * cy
        return 20 <= r <= 36 or (abs(cx) <= 0.6 and r <= 36) or (abs(cy) <= 0.6 and r <= 36)
    if kind == "update":
        r = cx * cx + cy * cy
        return 12 <= r <= 28 and not (x > 8 and y < 7)
    if kind == "favorites":
        return abs(cx) + abs(cy) * 0.8 <= 5 and not (abs(cx) <= 1 and cy > 2)
    if kind == "split":
        return (2 <= x <= 6 or 9 <= x <= 13) and 4 <= y <= 11 and not (3 <= x <= 5 and 5 <= y <= 10)
    if kind == "combo":
        return 3 <= x <= 12 and 6 <= y <= 9
    return False


COLOURS = {
    "play": (30, 140, 60), "stop": (70, 70, 70), "record": (200, 30, 30), "stoprec": (150, 40, 40),
    "prev": (40, 80, 170), "next": (40, 80, 170), "import": (200, 130, 20), "add": (30, 140, 60),
    "delete": (190, 40, 40), "props": (80, 80, 110), "search": (60, 60, 60), "online": (30, 100, 170),
    "update": (30, 120, 150), "split": (40, 80, 170), "favorites": (230, 170, 0), "combo": (230, 170, 0),
}

# Toolbar 1099 in button order (separators take no image).
RADIO_TOOLBAR = ["play", "prev", "next", "stop", "record", "stoprec", "import", "add", "delete", "props",
                 "search", "online", "update", "favorites", "combo"]
LIST_EDIT_TOOLBAR = ["add", "delete"]


def toolbar_strip(kinds):
    return [[COLOURS[kinds[x // 16]] if _glyph(kinds[x // 16], x % 16, y) else GREY
             for x in range(16 * len(kinds))] for y in range(16)]


def button_image(kind, size, back):
    """A size x size picture on an opaque background."""
    scale = 16.0 / size
    return [[COLOURS.get(kind, (60, 60, 60)) if _glyph(kind, int(x * scale), int(y * scale)) else back
             for x in range(size)] for y in range(size)]


def speaker(muted, size=20, back=(255, 255, 255)):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            cy = y - size / 2 + 0.5
            body = 3 <= x <= 6 and abs(cy) <= 3 or 7 <= x <= 11 and abs(cy) <= (x - 7) + 3
            wave = not muted and 13 <= x <= 16 and abs(cy) <= 6 and (x - 13) ** 2 + cy * cy * 0.2 >= 1 and x % 2 == 1
            cross = muted and 13 <= x <= 18 and (abs((x - 15.5) - cy) <= 0.8 or abs((x - 15.5) + cy) <= 0.8)
            row.append((60, 60, 60) if body or wave else (200, 30, 30) if cross else back)
        rows.append(row)
    return rows


def pictures(png_bytes, bmp_bytes):
    out = {}
    out["radio_toolbar.bmp"] = (bmp_bytes(16 * len(RADIO_TOOLBAR), 16, toolbar_strip(RADIO_TOOLBAR)),
                                16 * len(RADIO_TOOLBAR), 16)
    out["radio_list_edit.bmp"] = (bmp_bytes(32, 16, toolbar_strip(LIST_EDIT_TOOLBAR)), 32, 16)
    # three states side by side (normal, hot, pressed): overlays on a transparent ground,
    # the save-title strips with their own ground
    clear = (0, 0, 0, 0)
    for name, muted in (("radio_sound_on.png", False), ("radio_muted.png", True)):
        one = speaker(muted, 20, clear)
        out[name] = (png_bytes(60, 20, [r * 3 for r in one], True), 60, 20)
    for name, kind, grounds in (("radio_save.png", "record", [(236, 236, 236), (250, 240, 210), (210, 210, 210)]),
                                ("radio_saving.png", "stoprec", [(255, 226, 150), (255, 236, 180), (235, 200, 120)])):
        parts = [button_image(kind, 20, g) for g in grounds]
        rows = [parts[0][y] + parts[1][y] + parts[2][y] for y in range(20)]
        out[name] = (png_bytes(60, 20, rows, False), 60, 20)
    for name, kind in (("status", "play"), ("list", "props"), ("recording", "record"), ("station", "online"),
                       ("search", "search"), ("split", "split")):
        out["radio_icon_%s.png" % name] = (png_bytes(16, 16, button_image(kind, 16, (0, 0, 0, 0)), True), 16, 16)
    return out
