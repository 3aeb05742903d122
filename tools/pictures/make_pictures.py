#!/usr/bin/env python3
"""Draws the program's pictures, cursors and icons into a folder.

    make_pictures.py OUTDIR

Everything is computed here (supersampled shapes, PNG through zlib, BMP, CUR/ICO with
mask and hot spot), so every run writes the same bytes. A file is only rewritten when
its bytes change. OUTDIR/pictures.txt lists each file with its width and height, for
the checks that decode the files with an independent decoder.

Colours are (r, g, b) or (r, g, b, a) with 0..255 channels. MAGENTA is the key colour
that the skinned controls cut away or treat as transparent.
"""
import os
import struct
import sys
import zlib

MAGENTA = (255, 0, 255)
SS = 4  # samples per pixel and axis


# ---- file formats ------------------------------------------------------------------

def png_bytes(width, height, pixels, alpha):
    """pixels: rows of (r, g, b[, a]) tuples, top row first."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for p in row:
            raw += bytes(p[:3])
            if alpha:
                raw.append(p[3] if len(p) > 3 else 255)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def dib_rows_24(width, pixels):
    out = bytearray()
    for row in reversed(pixels):  # bottom-up
        line = bytearray()
        for p in row:
            line += bytes((p[2], p[1], p[0]))
        line += b"\0" * ((4 - len(line) % 4) % 4)
        out += line
    return bytes(out)


def bmp_bytes(width, height, pixels):
    bits = dib_rows_24(width, pixels)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(bits), 0, 0, 14 + len(info))
    return head + info + bits


def mono_rows(width, bits_rows):
    """1-bit rows (lists of 0/1), bottom-up, each padded to 4 bytes."""
    out = bytearray()
    stride = ((width + 31) // 32) * 4
    for row in reversed(bits_rows):
        line = bytearray(stride)
        for x, b in enumerate(row):
            if b:
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def cursor_bytes(width, height, xor_rows, and_rows, hotspot=None):
    """A monochrome cursor (hotspot given) or icon: XOR bit 1 = white, AND bit 1 = transparent."""
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = info + palette + mono_rows(width, xor_rows) + mono_rows(width, and_rows)
    kind = 2 if hotspot else 1
    x, y = hotspot if hotspot else (1, 1)  # icons: planes 1, bit count 1
    head = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 2, 0, x, y, len(image), 6 + 16)
    return head + entry + image


# ---- drawing -----------------------------------------------------------------------

def rounded_rect(x0, y0, x1, y1, r):
    """Inside test for a rounded rectangle [x0, x1) x [y0, y1) with corner radius r."""
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def render(width, height, shade, cut=None, key=MAGENTA):
    """Supersamples shade(x, y) -> colour over each pixel. With cut(x, y) -> bool, a pixel
    whose samples lie mostly outside the shape is the key colour exactly (hard edge)."""
    rows = []
    n = SS * SS
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0, 0, 0]
            inside = 0
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    y = py + (sy + 0.5) / SS
                    if cut and not cut(x, y):
                        continue
                    inside += 1
                    c = shade(x, y)
                    for i in range(3):
                        acc[i] += c[i]
            if cut and inside * 2 < n:
                row.append(key)
            else:
                row.append(tuple(int(round(v / inside)) for v in acc))
        rows.append(row)
    return rows


def hstack(*parts):
    return [sum((p[y] for p in parts), []) for y in range(len(parts[0]))]


# ---- the pictures ------------------------------------------------------------------

def push_button_strip():
    """Three 21x21 button faces (normal, hot, pressed), 7x7 nine-grid corners cut to magenta."""
    faces = []
    looks = [((252, 252, 252), (222, 222, 226), (112, 112, 118)),
             ((240, 247, 253), (190, 218, 243), (60, 127, 177)),
             ((196, 206, 216), (232, 238, 244), (44, 98, 140))]
    for top, bottom, border in looks:
        outer = rounded_rect(0, 0, 21, 21, 6)
        inner = rounded_rect(1, 1, 20, 20, 5)

        def shade(x, y, top=top, bottom=bottom, border=border, inner=inner):
            return mix(top, bottom, y / 21.0) if inner(x, y) else border
        faces.append(render(21, 21, shade, outer))
    return hstack(*faces)


def collapse_images():
    """Four 16x16 images on magenta: collapse, collapse (hot), expand, expand (hot)."""
    parts = []
    for up in (True, False):
        for hot in (False, True):
            disc = rounded_rect(0.5, 0.5, 15.5, 15.5, 7.5)
            ring = (70, 110, 170) if hot else (130, 140, 155)
            fill = (230, 240, 252) if hot else (250, 250, 250)

            def shade(x, y, up=up, ring=ring, fill=fill):
                if (x - 8) ** 2 + (y - 8) ** 2 > 6.6 ** 2:
                    return ring
                # two chevrons, 3 px apart, pointing up (collapse) or down (expand)
                for tip in (5.0, 8.0):
                    yy = (y - tip) if up else (16 - y - tip)
                    if abs(x - 8) <= 3.2 and abs(yy - abs(x - 8)) <= 0.9:
                        return ring
                return fill
            parts.append(render(16, 16, shade, disc))
    return hstack(*parts)


def hand_cursor():
    """A pointing hand, 32x32, black outline and white fill; hot spot at the finger tip."""
    shapes = [rounded_rect(9.5, 1, 14.5, 18, 2.5),    # index finger
              rounded_rect(14.5, 9, 18.5, 18, 2),     # middle finger
              rounded_rect(18.5, 10, 22.5, 19, 2),    # ring finger
              rounded_rect(22.5, 11, 26, 20, 1.75),   # little finger
              rounded_rect(9.5, 15, 26, 28, 4),       # palm
              rounded_rect(4, 14, 10.5, 22, 3)]       # thumb
    w = h = 32

    def inside(x, y):
        return any(s(x, y) for s in shapes)
    xor_rows, and_rows = [], []
    for py in range(h):
        xr, ar = [], []
        for px in range(w):
            c = (px + 0.5, py + 0.5)
            if not inside(*c):
                xr.append(0)
                ar.append(1)   # transparent
                continue
            edge = any(not inside(c[0] + dx, c[1] + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            edge = edge or (px in (14, 18, 22) and 10 <= py <= 16)  # gaps between the fingers
            xr.append(0 if edge else 1)  # outline black, inside white
            ar.append(0)
        xor_rows.append(xr)
        and_rows.append(ar)
    return cursor_bytes(w, h, xor_rows, and_rows, hotspot=(11, 1))


def test_alpha():
    """20x12 with colour ramps and an alpha ramp, for exact decode checks."""
    return [[(x * 13 % 256, y * 21 % 256, (x * y * 7) % 256, (x * 12 + y * 3) % 256) for x in range(20)]
            for y in range(12)]


def test_key():
    """8x8: magenta key pixels among known colours (grey copy and colour-key checks)."""
    colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0), (200, 100, 50)]
    return [[MAGENTA if (x + y) % 3 == 0 else colours[(x + 2 * y) % len(colours)] for x in range(8)]
            for y in range(8)]


def test_rgb():
    """13x7 (odd width: padded rows) for the bitmap resource decode check."""
    return [[((x * 19 + y * 5) % 256, (x * 3 + y * 40) % 256, (255 - x * 17) % 256) for x in range(13)]
            for y in range(7)]


def test_mark():
    """12x8 red mark with a 4x2 magenta window at (4, 3): placement and colour-key checks."""
    return [[MAGENTA if 4 <= x < 8 and 3 <= y < 5 else (255, 0, 0) for x in range(12)] for y in range(8)]


def test_band():
    """30x40 blue header band picture with a magenta column at x = 0."""
    return [[MAGENTA if x == 0 else (0, 0, 200) for x in range(30)] for y in range(40)]


def test_icon16():
    """16x16 green square with a dark frame: a label icon."""
    return [[(0, 90, 0) if x in (0, 15) or y in (0, 15) else (0, 200, 0) for x in range(16)] for y in range(16)]


# ---- about dialog logos (framework) -------------------------------------------------

def about_logo(body, ring):
    """120x44 rounded badge on magenta with a disc emblem at its left end."""
    badge = rounded_rect(0, 0, 120, 44, 12)
    inner = rounded_rect(2, 2, 118, 42, 10)

    def shade(x, y):
        if not inner(x, y):
            return ring
        if (x - 22) ** 2 + (y - 22) ** 2 <= 13 ** 2:
            return (255, 255, 255) if (x - 22) ** 2 + (y - 22) ** 2 <= 5 ** 2 else ring
        return mix(body, (255, 255, 255), 0.6 * (1 - y / 44.0))
    return render(120, 44, shade, badge)


# ---- kit bar tests: toolbar strip and image collection ------------------------------------
KIT_BAR_GREY = (192, 192, 192)  # the transparent colour of toolbar bitmaps


def kit_toolbar_strip(colours, w, h):
    """Images of w x h side by side: a square of each colour with a transparent margin of 2."""
    return [[colours[x // w] if 2 <= x % w < w - 2 and 2 <= y < h - 2 else KIT_BAR_GREY
             for x in range(w * len(colours))] for y in range(h)]


KIT_TOOLBAR_COLOURS = [(220, 0, 0), (0, 160, 0), (0, 0, 220), (230, 130, 0)]
KIT_COLLECTION_COLOURS = [(200, 0, 200), (0, 180, 180)]
KIT_COLD_COLOURS = [(90, 90, 140)] * 4  # the same buttons while not under the mouse


# ---- message-box icons (32x32, transparent outside the shape) ------------------------

def render_alpha(width, height, shade, inside):
    """Supersamples shade(x, y) over the samples where inside(x, y); alpha = coverage."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0, 0, 0]
            n = 0
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    y = py + (sy + 0.5) / SS
                    if not inside(x, y):
                        continue
                    n += 1
                    c = shade(x, y)
                    for i in range(3):
                        acc[i] += c[i]
            if n == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(v / n)) for v in acc) + (int(round(255 * n / (SS * SS))),))
        rows.append(row)
    return rows


def segment_dist(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)))
    return ((x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2) ** 0.5


def message_icon(kind):
    """kind: 'hand' (red disc, white cross), 'exclamation' (yellow triangle, black mark),
    'asterisk' (blue disc, white i), 'question' (blue disc, white question mark)."""
    import math
    c = 16.0
    if kind == "exclamation":
        def inside(x, y):
            # rounded triangle: point up at (16, 2), base y = 29
            if y < 2 or y > 29.5:
                return False
            half = (y - 2) * 15.0 / 27.5
            return abs(x - c) <= half + 0.5
        face, mark_colour = (250, 200, 40), (30, 30, 30)

        def mark(x, y):
            return segment_dist(x, y, 16, 11, 16, 20) <= 1.7 or (x - 16) ** 2 + (y - 25) ** 2 <= 1.9 ** 2
    else:
        def inside(x, y):
            return (x - c) ** 2 + (y - c) ** 2 <= 15.0 ** 2
        face = {"hand": (210, 40, 40), "asterisk": (40, 110, 210), "question": (40, 110, 210)}[kind]
        mark_colour = (255, 255, 255)
        if kind == "hand":
            def mark(x, y):
                return (segment_dist(x, y, 10, 10, 22, 22) <= 2.2 or segment_dist(x, y, 22, 10, 10, 22) <= 2.2)
        elif kind == "asterisk":
            def mark(x, y):
                return segment_dist(x, y, 16, 14, 16, 24) <= 2.0 or (x - 16) ** 2 + (y - 9) ** 2 <= 2.3 ** 2
        else:
            def mark(x, y):
                r = ((x - 16) ** 2 + (y - 12) ** 2) ** 0.5
                a = math.degrees(math.atan2(y - 12, x - 16))  # -180..180, y down
                arc = abs(r - 4.5) <= 1.8 and not (90 < a <= 180)
                return arc or segment_dist(x, y, 16, 16.5, 16, 19.5) <= 1.8 or (x - 16) ** 2 + (y - 24) ** 2 <= 2.0 ** 2

    edge = tuple(max(0, v - 70) for v in face)

    def shade(x, y):
        if mark(x, y):
            return mark_colour
        # a darker rim one pixel wide
        if kind == "exclamation":
            half = (y - 2) * 15.0 / 27.5
            return edge if (abs(x - c) > half - 0.8 or y > 28.5) else face
        return edge if (x - c) ** 2 + (y - c) ** 2 > 14.0 ** 2 else face
    return render_alpha(32, 32, shade, inside)


def test_splash():
    """120x80 splash: magenta outside a rounded card, inside a blue-to-green ramp with a
    white bar; exact colours (no edge blending) for the screen comparison."""
    inside = rounded_rect(0, 0, 120, 80, 14)
    rows = []
    for y in range(80):
        row = []
        for x in range(120):
            if not inside(x + 0.5, y + 0.5):
                row.append(MAGENTA)
            elif 34 <= y < 46 and 20 <= x < 100:
                row.append((255, 255, 255))
            else:
                row.append((0, 40 + x, 200 - x))
        rows.append(row)
    return rows


def test_caption_part(kind):
    """24-pixel high caption parts: 'left' and 'right' 24 wide with a magenta rounded outer
    top corner, 'middle' 8 wide; flat blues (exact pixels for the caption checks)."""
    w = 8 if kind == "middle" else 24
    rows = []
    for y in range(24):
        row = []
        for x in range(w):
            cx = 6 if kind == "left" else (w - 6 if kind == "right" else None)
            if cx is not None and y < 6 and ((kind == "left" and x < 6) or (kind == "right" and x >= w - 6)):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - 6) ** 2 > 36:
                    row.append(MAGENTA)
                    continue
            row.append((20, 60, 140) if kind != "middle" else (30, 90, 170))
        rows.append(row)
    return rows


def test_caption_button(colour, mark):
    """Three 16x16 faces (normal, hot, pressed) of a caption button with a white mark."""
    faces = []
    for k in range(3):
        face = tuple(min(255, c + 30 * k) for c in colour)
        rows = []
        for y in range(16):
            row = []
            for x in range(16):
                edge = x in (0, 15) or y in (0, 15)
                row.append((255, 255, 255) if not edge and mark(x, y) else ((10, 20, 40) if edge else face))
            rows.append(row)
        faces.append(rows)
    return hstack(*faces)


def pictures():
    """name -> (bytes, width, height)"""
    out = {}
    strip = push_button_strip()
    out["kwf_pushbutton.png"] = (png_bytes(63, 21, strip, False), 63, 21)
    out["kwf_collapse.bmp"] = (bmp_bytes(64, 16, collapse_images()), 64, 16)
    out["kwf_hand.cur"] = (hand_cursor(), 32, 32)
    out["kwf_logo_developer.bmp"] = (bmp_bytes(120, 44, about_logo((40, 110, 60), (20, 70, 35))), 120, 44)
    out["kwf_logo_publisher.bmp"] = (bmp_bytes(120, 44, about_logo((50, 90, 170), (25, 50, 110))), 120, 44)
    out["test_alpha.png"] = (png_bytes(20, 12, test_alpha(), True), 20, 12)
    out["test_key.png"] = (png_bytes(8, 8, test_key(), False), 8, 8)
    out["test_rgb.bmp"] = (bmp_bytes(13, 7, test_rgb()), 13, 7)
    out["test_mark.png"] = (png_bytes(12, 8, test_mark(), False), 12, 8)
    out["test_band.png"] = (png_bytes(30, 40, test_band(), False), 30, 40)
    out["test_icon16.png"] = (png_bytes(16, 16, test_icon16(), False), 16, 16)
    # Timeline control: tool buttons, texture rows, cursors.
    import timeline_pictures
    out.update(timeline_pictures.pictures(render, png_bytes, cursor_bytes))
    # Task progress dialog: log icons by message type.
    import progress_pictures
    out.update(progress_pictures.pictures(render, hstack, bmp_bytes))
    # kit bar tests
    out["kit_test_toolbar.bmp"] = (bmp_bytes(64, 15, kit_toolbar_strip(KIT_TOOLBAR_COLOURS, 16, 15)), 64, 15)
    out["kit_test_cold.bmp"] = (bmp_bytes(64, 15, kit_toolbar_strip(KIT_COLD_COLOURS, 16, 15)), 64, 15)
    out["kit_test_images.bmp"] = (bmp_bytes(32, 16, kit_toolbar_strip(KIT_COLLECTION_COLOURS, 16, 16)), 32, 16)
    # message-box icons: hand, exclamation, asterisk, question
    for kind in ("hand", "exclamation", "asterisk", "question"):
        out["kwf_mb_%s.png" % kind] = (png_bytes(32, 32, message_icon(kind), True), 32, 32)
    out["test_splash.bmp"] = (bmp_bytes(120, 80, test_splash()), 120, 80)
    for kind in ("left", "middle", "right"):
        w = 8 if kind == "middle" else 24
        out["test_caption_%s.bmp" % kind] = (bmp_bytes(w, 24, test_caption_part(kind)), w, 24)
    buttons = {
        "close": ((190, 40, 40), lambda x, y: abs(x - y) <= 1 and 4 <= x <= 11 or abs(x + y - 15) <= 1 and 4 <= x <= 11),
        "min": ((40, 80, 170), lambda x, y: 10 <= y <= 11 and 4 <= x <= 11),
        "max": ((40, 80, 170), lambda x, y: 4 <= x <= 11 and 4 <= y <= 11 and (x in (4, 11) or y in (4, 5, 11))),
        "restore": ((40, 80, 170), lambda x, y: 5 <= x <= 10 and 6 <= y <= 10 and (x in (5, 10) or y in (6, 10))),
        "tray": ((30, 140, 60), lambda x, y: 6 <= x <= 9 and 9 <= y <= 12),
    }
    for name, (colour, mark) in sorted(buttons.items()):
        out["test_capbtn_%s.png" % name] = (png_bytes(48, 16, test_caption_button(colour, mark), False), 48, 16)
    # main program: section label icons and the about page's logo
    import page_pictures
    out.update(page_pictures.pictures(render, render_alpha, rounded_rect, png_bytes, bmp_bytes, segment_dist))
    # internet radio form: toolbars 1099 and 206, button images, section icons
    import radio_pictures
    out.update(radio_pictures.pictures(png_bytes, bmp_bytes))
    return out


# ---- main program (Sonvix2): icons, task icons, caption, skin and splash
_pictures_before_sonvix = pictures


def pictures():
    out = _pictures_before_sonvix()
    import sonvix_pictures
    out.update(sonvix_pictures.pictures(png_bytes, bmp_bytes, push_button_strip))
    return out


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_pictures.py OUTDIR")
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    listing = []
    for name, (data, w, h) in sorted(pictures().items()):
        write_if_changed(os.path.join(outdir, name), data)
        listing.append("%s %d %d\n" % (name, w, h))
    write_if_changed(os.path.join(outdir, "pictures.txt"), "".join(listing).encode())


# ---- label editor ---------------------------------------------------------------------
_base_pictures = pictures


def pictures():
    import plakdor_pictures
    out = _base_pictures()
    out.update(plakdor_pictures.pictures(render, png_bytes, bmp_bytes))
    return out


# ---- main program: the "Audio auslesen" page's section icons
_pictures_before_dvd = pictures


def pictures():
    import dvd_pictures
    out = _pictures_before_dvd()
    out.update(dvd_pictures.pictures(render_alpha, png_bytes, segment_dist))
    return out


# ---- pages with a file list (conversion, burning): toolbar strip, section icons, status images
_pictures_before_convert = pictures


def pictures():
    out = _pictures_before_convert()
    import convert_pictures
    out.update(convert_pictures.pictures(render, render_alpha, png_bytes, bmp_bytes))
    return out


# ---- burn and erase pages -------------------------------------------------------------
_pictures_before_burn = pictures


def pictures():
    import burn_pictures
    out = _pictures_before_burn()
    out.update(burn_pictures.pictures(render_alpha, png_bytes, bmp_bytes, segment_dist))
    return out


# ---- media player window ------------------------------------------------------------------
_pictures_before_player = pictures


def pictures():
    import player_pictures
    out = _pictures_before_player()
    out.update(player_pictures.pictures(render_alpha, png_bytes))
    return out


# ---- sound recorder page: the source section's icon ---------------------------------
_pictures_before_recorder = pictures


def pictures():
    import recorder_pictures
    out = _pictures_before_recorder()
    out.update(recorder_pictures.pictures(render_alpha, png_bytes))
    return out


# ---- audio editor page: its toolbars and the editor section's icon -------------------
_pictures_before_editor = pictures


def pictures():
    import editor_pictures
    out = _pictures_before_editor()
    out.update(editor_pictures.pictures(render_alpha, png_bytes, bmp_bytes))
    return out


if __name__ == "__main__":
    main()

