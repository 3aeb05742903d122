#!/usr/bin/env python3
"""Renders the sheets the label print tests left (PostScript from Wine's driver) with
ghostscript at 100 dpi and checks them: the front cover's square at 0-120 mm, the CD centred
at (60, 190) mm with its white hole and nothing outside its circle, no seam rows between the
bands, the square's bottom edge where the layout puts it; the default template puts the
current part at the corner; the preview's page equals the downscaled raster; the pages of a
serial print equal the pages of the same label with the numbers as plain text, and the printed
"1000" has the proportions of the font (its ink box against the one a plain text output of
the same face left in plakdor_arial_1000.ratio)."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ["SV_SOURCE_DIR"], "scripts", "printer"))
import print_raster  # noqa: E402
from print_raster import read_pnm  # noqa: E402

RES = 100
MM = RES / 25.4


def render(ps, tmp):
    return print_raster.render(ps, tmp, RES)


def kind(px):
    r, g, b = px
    if r > 200 and g > 200 and b > 200:
        return "w"
    if r < 60 and g < 60 and b < 60:
        return "k"
    if b > 150 and r < 100 and g < 100:
        return "b"
    if r > 150 and g < 100 and b < 100:
        return "r"
    return "?"


class Raster:
    def __init__(self, w, h, data):
        self.w, self.h, self.data = w, h, data

    def at(self, x, y):
        i = 3 * (y * self.w + x)
        return kind(self.data[i:i + 3])

    def ink(self):
        left, top, right, bottom = self.w, self.h, -1, -1
        for y in range(self.h):
            row = self.data[3 * y * self.w:3 * (y + 1) * self.w]
            if row.count(255) == len(row):
                continue
            xs = [x for x in range(self.w) if self.at(x, y) != "w"]
            if xs:
                left, right = min(left, xs[0]), max(right, xs[-1])
                top, bottom = min(top, y), max(bottom, y)
        return (left, top, right, bottom)


def check_a4(r, errors, name="A4 sheet"):
    before = len(errors)
    _check_a4(r, errors)
    for i in range(before, len(errors)):
        errors[i] = name + ": " + errors[i]


def _check_a4(r, errors):
    sq = 120 * MM  # 472.4 px
    # the square: black inside, every row (no seams between the bands)
    for y in range(2, int(sq) - 2):
        row = [r.at(x, y) for x in range(2, int(sq) - 2)]
        if row.count("k") != len(row):
            errors.append("square row %d is not all black (%d other pixels)" % (y, len(row) - row.count("k")))
            break
    # bottom edge where the layout puts it (+-1 px)
    last = max(y for y in range(0, int(sq) + 10) if r.at(int(sq / 2), y) == "k")
    if abs(last + 1 - sq) > 1.5:
        errors.append("square ends at row %d, expected %.1f" % (last + 1, sq))
    # the CD: centre (60, 190) mm, outer radius 58 mm, hole radius 10 mm
    cx, cy = 60 * MM, 190 * MM
    for (dx, dy, want, what) in [(0, 0, "w", "hole"), (20, 0, "b", "ring"), (0, -40, "b", "ring"), (-50, 0, "b", "ring"),
                                 (0, 55, "b", "ring"), (0, -61, "w", "outside"), (61, 0, "w", "outside"),
                                 (43, 43, "w", "outside corner")]:
        got = r.at(int(cx + dx * MM), int(cy + dy * MM))
        if got != want:
            errors.append("CD %s at (%d, %d) mm is %s" % (what, 60 + dx, 190 + dy, got))
    left, top, right, bottom = r.ink()
    if left > 1 or top > 1 or abs(right - sq) > 2 or abs(bottom - (cy + 58 * MM)) > 3:  # a circle's lowest row is a sliver
        errors.append("ink at %r, expected (0, 0, %.0f, %.0f)" % ((left, top, right, bottom), sq, cy + 58 * MM))


def check_default(r, errors):
    # part 1's red square (500, 500)-(900, 900) model units: 20..40 mm
    left, top, right, bottom = r.ink()
    want = (20 * MM, 20 * MM, 40 * MM, 40 * MM)
    if max(abs(a - b) for a, b in zip((left, top, right + 1, bottom + 1), want)) > 1.5:
        errors.append("default template: ink at %r, expected %r" % ((left, top, right, bottom), want))
    if r.at(int(30 * MM), int(30 * MM)) != "r":
        errors.append("default template: the red square is missing")


def check_preview(r, art, errors):
    pw, ph, pdata = read_pnm(os.path.join(art, "plakdor_preview_sheet.ppm"))
    # the preview's inner page is the whole page less one pixel on each side
    fw, fh = pw + 2, ph + 2
    diff = 0
    for y in range(ph):
        sy = min(r.h - 1, int((y + 1.5) * r.h / fh))
        for x in range(pw):
            sx = min(r.w - 1, int((x + 1.5) * r.w / fw))
            i = 3 * (y * pw + x)
            if kind(pdata[i:i + 3]) != r.at(sx, sy):
                diff += 1
    share = diff / float(pw * ph)
    print("preview: %dx%d, %.2f %% of the pixels differ from the raster" % (pw, ph, 100 * share))
    if share > 0.02:
        errors.append("preview differs in %.2f %% of its pixels" % (100 * share))


def check_serial(pages, rect, errors):
    """Three pages that differ from each other only inside the serial number's rect."""
    if len(pages) != 3:
        errors.append("serial print: %d pages, expected 3" % len(pages))
        return
    l, t, r, b = [v * RES / 254.0 for v in rect]
    rasters = [Raster(*p) for p in pages]
    for i in range(3):
        for j in range(i + 1, 3):
            a, c = rasters[i], rasters[j]
            inside = outside = 0
            for y in range(a.h):
                ra = a.data[3 * y * a.w:3 * (y + 1) * a.w]
                rc = c.data[3 * y * c.w:3 * (y + 1) * c.w]
                if ra == rc:
                    continue
                for x in range(a.w):
                    if ra[3 * x:3 * x + 3] != rc[3 * x:3 * x + 3]:
                        if l - 2 <= x <= r + 2 and t - 2 <= y <= b + 2:
                            inside += 1
                        else:
                            outside += 1
            if inside == 0:
                errors.append("serial pages %d and %d are equal" % (i + 1, j + 1))
            if outside:
                errors.append("serial pages %d and %d differ in %d pixels outside the number" % (i + 1, j + 1, outside))
    print("serial print: 3 pages, differing only inside the number")


def check_serial_against_plain(pages, plain, errors):
    """Serial page n equals the page of the same label with the plain text of value n."""
    before = len(errors)
    for n, (page, other) in enumerate(zip(pages, plain)):
        a, b = Raster(*page), Raster(*other)
        if (a.w, a.h) != (b.w, b.h):
            errors.append("serial page %d is %dx%d, the plain text page %dx%d" % (n + 1, a.w, a.h, b.w, b.h))
            continue
        diff = sum(1 for i in range(0, len(a.data), 3) if a.data[i:i + 3] != b.data[i:i + 3])
        if diff:
            errors.append("serial page %d differs from the plain text %d in %d pixels (ink %r, plain text %r)"
                          % (n + 1, 1000 + n, diff, a.ink(), b.ink()))
    if len(errors) == before:
        print("serial print: pages equal to the plain text pages")


def ink_in(r, box):
    """Ink box (left, top, right, bottom) inside box, or None."""
    l, t, rr, b = box
    left, top, right, bottom = r.w, r.h, -1, -1
    for y in range(max(0, t), min(r.h, b + 1)):
        xs = [x for x in range(max(0, l), min(r.w, rr + 1)) if r.at(x, y) != "w"]
        if xs:
            left, right = min(left, xs[0]), max(right, xs[-1])
            top, bottom = min(top, y), max(bottom, y)
    return None if right < 0 else (left, top, right, bottom)


# The printed text may be as much wider or narrower than the plain text output as the
# screen's own layout makes it (whole screen pixels a character); glyphs running into each
# other make it far narrower.
PROPORTION_TOLERANCE = 0.15


def check_number_proportions(page, rect, art, errors):
    """The printed "1000": width to height of its ink as the font's."""
    ref = os.path.join(art, "plakdor_arial_1000.ratio")
    if not os.path.exists(ref):
        errors.append("no reference proportions for the number (plakdor_print_tests)")
        return
    expected = float(open(ref).read().split()[0])
    l, t, r, b = [int(round(v * RES / 254.0)) for v in rect]
    box = ink_in(Raster(*page), (l - 2, t - 2, r + 2, b + 2))
    if box is None:
        errors.append("the printed number left no ink")
        return
    w, h = box[2] - box[0] + 1, box[3] - box[1] + 1
    got = w / float(h)
    print("printed \"1000\": ink %dx%d px, %.3f : 1 (the font's %.3f : 1)" % (w, h, got, expected))
    if abs(got / expected - 1) > PROPORTION_TOLERANCE:
        errors.append("printed \"1000\" is %.3f : 1 wide to high, the font's %.3f : 1" % (got, expected))


def main():
    art = print_raster.artifacts()
    errors = []
    with tempfile.TemporaryDirectory() as tmp:
        a4 = render(os.path.join(art, "plakdor_sheet_a4.ps"), tmp)
        if len(a4) != 1:
            sys.exit("A4 sheet: %d pages" % len(a4))
        r = Raster(*a4[0])
        check_a4(r, errors)
        check_preview(r, art, errors)
        d = render(os.path.join(art, "plakdor_sheet_default.ps"), tmp)
        check_default(Raster(*d[0]), errors)
        real = os.path.join(art, "plakdor_view_a4.ps")
        if os.path.exists(real):
            sub = os.path.join(tmp, "real")
            os.mkdir(sub)
            pages = render(real, sub)
            if len(pages) != 1:
                errors.append("sheet of the real parts: %d pages" % len(pages))
            else:
                check_a4(Raster(*pages[0]), errors, "sheet of the real parts")
                print("sheet of the real parts: checked")
        serial = os.path.join(art, "plakdor_serial.ps")
        if os.path.exists(serial):
            sub = os.path.join(tmp, "serial")
            os.mkdir(sub)
            rect = [int(v) for v in open(os.path.join(art, "plakdor_serial.rect")).read().split()]
            pages = render(serial, sub)
            check_serial(pages, rect, errors)
            plain = []
            for value in (1000, 1001, 1002):
                job = os.path.join(art, "plakdor_plain_%d.ps" % value)
                if not os.path.exists(job):
                    errors.append("no plain text job for %d" % value)
                    continue
                sub = os.path.join(tmp, "plain%d" % value)
                os.mkdir(sub)
                got = render(job, sub)
                if len(got) != 1:
                    errors.append("plain text %d: %d pages" % (value, len(got)))
                    continue
                plain.append(got[0])
            if len(plain) == 3:
                check_serial_against_plain(pages, plain, errors)
            if plain:
                check_number_proportions(plain[0], rect, art, errors)
    for e in errors:
        print(e)
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
