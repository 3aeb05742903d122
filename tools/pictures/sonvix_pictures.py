"""Pictures of the main program (Sonvix2): main and tray icons, task icons, toolbar image
collections, the bitmap caption of the main window and its buttons, the push-button skin
and the splash. Drawn from simple shapes; every run gives the same bytes."""
import math
import struct

MAGENTA = (255, 0, 255)
ORANGE = (247, 148, 29)
DARK = (45, 45, 50)


def icon_bytes(images):
    """A colour icon file from [(size, rows of (r, g, b, a))]: 32-bit images with an AND mask."""
    head = struct.pack("<HHH", 0, 1, len(images))
    entries = b""
    blobs = b""
    offset = 6 + 16 * len(images)
    for size, rows in images:
        info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        xor = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
        stride = ((size + 31) // 32) * 4
        mask = b""
        for row in reversed(rows):
            bits = bytearray(stride)
            for x, px in enumerate(row):
                if px[3] == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bytes(bits)
        blob = info + xor + mask
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        blobs += blob
        offset += len(blob)
    return head + entries + blobs


def disc(size, body, ring, mark):
    """A round badge: a ring, a body and a white sound-wave mark; transparent outside."""
    rows = []
    c = size / 2.0
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(4):
                for sx in range(4):
                    px = x + (sx + 0.5) / 4 - c
                    py = y + (sy + 0.5) / 4 - c
                    d = math.hypot(px, py)
                    if d > c - 0.5:
                        continue
                    col = ring if d > c * 0.82 else body
                    if mark and d < c * 0.7:
                        wave = c * 0.28 * math.sin(px / c * 3.3)
                        if abs(py - wave) < size * 0.06:
                            col = (255, 255, 255)
                    acc[0] += col[0]
                    acc[1] += col[1]
                    acc[2] += col[2]
                    acc[3] += 255
            n = 16
            a = acc[3] // n
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                k = acc[3] // 255
                row.append((acc[0] // k, acc[1] // k, acc[2] // k, a))
        rows.append(row)
    return rows


def task_icon(i):
    """One 16x16 task icon on magenta: a rounded tile in one of five colours with a mark. The
    colours are of the 16-colour palette, so an image list of 4 bits per pixel shows them as drawn."""
    colours = [(0, 128, 128), (0, 0, 128), (0, 128, 0), (128, 0, 128), (128, 0, 0)]
    col = colours[i % len(colours)]
    rows = []
    for y in range(16):
        row = []
        for x in range(16):
            inside = 1 <= x <= 14 and 1 <= y <= 14 and not ((x in (1, 14)) and (y in (1, 14)))
            if not inside:
                row.append(MAGENTA)
                continue
            # a mark: i + 1 dots in a row of bars, so the icons differ
            bar = 4 <= y <= 11 and (x - 3) % 3 == 0 and (x - 3) // 3 < 1 + i % 4 and x < 14
            row.append((255, 255, 255) if bar else col)
        rows.append(row)
    return rows


# Toolbar 164 of the file lists: add, remove, move up, move down (16x16 on the toolbars'
# transparent grey).
LIST_TOOLS = ["add", "remove", "up", "down"]


def list_tool_icon(kind):
    grey = (192, 192, 192)
    colours = {"add": (30, 140, 60), "remove": (190, 40, 40), "up": (40, 80, 170), "down": (40, 80, 170)}

    def covered(x, y):
        cx, cy = x - 7.5, y - 7.5
        if kind == "add":
            return (6.5 <= x <= 8.5 and 2 <= y <= 13) or (2 <= x <= 13 and 6.5 <= y <= 8.5)
        if kind == "remove":
            return abs(cx) <= 5 and (abs(cx - cy) <= 1.2 or abs(cx + cy) <= 1.2)
        arrow = cy if kind == "up" else -cy
        # a head of a triangle and a shaft
        return (-6 <= arrow <= 0 and abs(cx) <= arrow + 6) or (0 < arrow <= 6 and abs(cx) <= 1.5)

    return [[colours[kind] if covered(x, y) else grey for x in range(16)] for y in range(16)]


def strip(icons):
    return [sum((ic[y] for ic in icons), []) for y in range(len(icons[0]))]


def caption_part(width, height, kind, active):
    """The caption band: a light grey gradient with an orange line at the bottom; the left
    part of the active caption carries the program's badge and a wave; outer top corners
    rounded to magenta."""
    rows = []
    top = (250, 250, 250) if active else (236, 236, 236)
    bottom = (214, 214, 214) if active else (200, 200, 200)
    for y in range(height):
        row = []
        t = y / float(height - 1)
        base = tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(3))
        for x in range(width):
            if y >= height - 2:
                row.append(ORANGE if active else (170, 170, 170))
                continue
            corner = None
            if kind == "left" and x < 5 and y < 5:
                corner = (5, 5)
            if kind == "right" and x >= width - 5 and y < 5:
                corner = (width - 5, 5)
            if corner and (x + 0.5 - corner[0]) ** 2 + (y + 0.5 - corner[1]) ** 2 > 25:
                row.append(MAGENTA)
                continue
            col = base
            if kind == "left" and active:
                # badge at 6..30, a wave to the right of it
                d = math.hypot(x + 0.5 - 18, y + 0.5 - 15)
                if d < 11:
                    col = ORANGE if d > 8 else DARK
                    if d <= 8 and abs((y + 0.5 - 15) - 3.5 * math.sin((x - 18) / 2.2)) < 1.2:
                        col = (255, 255, 255)
                elif 36 <= x < width - 12 and abs((y + 0.5 - 15) - 6 * math.sin((x - 36) / 9.0)) < 1.0:
                    col = (190, 190, 190)
            elif kind == "left":
                d = math.hypot(x + 0.5 - 18, y + 0.5 - 15)
                if d < 11:
                    col = (150, 150, 150) if d > 8 else (110, 110, 110)
            row.append(col)
        rows.append(row)
    return rows


def caption_button(mark, face):
    """Three 19x19 faces (normal, hot, pressed) of a caption button with a dark mark."""
    faces = []
    for k in range(3):
        f = tuple(max(0, min(255, c - 18 * k)) for c in face)
        rows = []
        for y in range(19):
            row = []
            for x in range(19):
                edge = x in (0, 18) or y in (0, 18)
                if edge:
                    row.append((150, 150, 150))
                elif mark(x, y):
                    row.append((255, 255, 255) if k == 2 else (40, 40, 40))
                else:
                    row.append(f)
            rows.append(row)
        faces.append(rows)
    return strip(faces)


def splash():
    """400x240: dark card with the orange badge and a wave band."""
    w, h = 400, 240
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            col = (38 + y // 12, 40 + y // 12, 46 + y // 12)
            d = math.hypot(x + 0.5 - 80, y + 0.5 - 120)
            if d < 48:
                col = ORANGE if d > 38 else (60, 60, 66)
                if d <= 38 and abs((y + 0.5 - 120) - 14 * math.sin((x - 80) / 8.0)) < 3:
                    col = (255, 255, 255)
            elif 150 <= x < 370 and abs((y + 0.5 - 120) - 30 * math.sin((x - 150) / 22.0) * math.exp(-(x - 150) / 260.0)) < 2.5:
                col = ORANGE
            row.append(col)
        rows.append(row)
    return rows


def pictures(png_bytes, bmp_bytes, push_button_strip):
    out = {}
    main = [(32, disc(32, DARK, ORANGE, True)), (16, disc(16, DARK, ORANGE, True))]
    out["sonvix_main.ico"] = (icon_bytes(main), 32, 32)
    rec = [(32, disc(32, (200, 30, 30), ORANGE, True)), (16, disc(16, (200, 30, 30), ORANGE, True))]
    out["sonvix_rec.ico"] = (icon_bytes(rec), 32, 32)
    out["sonvix_rec2000.ico"] = (icon_bytes([(16, disc(16, (200, 30, 30), ORANGE, False))]), 16, 16)
    out["sonvix_tasks.bmp"] = (bmp_bytes(320, 16, strip([task_icon(i) for i in range(20)])), 320, 16)
    out["sonvix_images205.bmp"] = (bmp_bytes(128, 16, strip([task_icon(i) for i in range(8)])), 128, 16)
    out["sonvix_images164.bmp"] = (bmp_bytes(64, 16, strip([list_tool_icon(k) for k in LIST_TOOLS])), 64, 16)
    for active, ids in ((True, ("27871", "27876", "27875")), (False, ("195", "196", "194"))):
        for kind, ident, width in zip(("left", "middle", "right"), ids, (240 if active else 44, 8, 12)):
            out["sonvix_caption_%s.bmp" % ident] = (bmp_bytes(width, 33, caption_part(width, 33, kind, active)),
                                                     width, 33)
    face = (236, 236, 236)
    marks = {
        "close": lambda x, y: 5 <= x <= 13 and (abs(x - y) <= 0 or abs(x + y - 18) <= 0) or
                              5 <= x <= 13 and (abs(x - y) == 1 or abs(x + y - 18) == 1) and 5 <= y <= 13,
        "minimize": lambda x, y: 12 <= y <= 13 and 5 <= x <= 13,
        "maximize": lambda x, y: 5 <= x <= 13 and 5 <= y <= 13 and (x in (5, 13) or y in (5, 6, 13)),
        "restore": lambda x, y: 5 <= x <= 11 and 7 <= y <= 13 and (x in (5, 11) or y in (7, 8, 13)) or
                                7 <= x <= 13 and 5 <= y <= 11 and (x == 13 or y in (5, 6)) ,
        "tray": lambda x, y: 7 <= x <= 11 and 11 <= y <= 13,
    }
    for name in sorted(marks):
        out["sonvix_capbtn_%s.png" % name] = (png_bytes(57, 19, caption_button(marks[name], face), False), 57, 19)
    out["sonvix_skin168.png"] = (png_bytes(63, 21, push_button_strip(), False), 63, 21)
    out["sonvix_splash.bmp"] = (bmp_bytes(400, 240, splash()), 400, 240)
    return out
