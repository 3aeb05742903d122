#!/usr/bin/env python3
"""Checks the jobs the label editor's user tests printed (rendered with ghostscript):

- plakdor_user_label.ps against the screen (plakdor_user_label_screen.ppm, the label square
  as the view showed it, 600 x 600 pixels of four model units) and the objects' regions
  (plakdor_user_label_regions.txt: name, colour class, left, top, right, bottom in the
  square's pixels). Rendered at 127 dpi one printed pixel is 0.2 mm, one screen pixel of the
  square: in every region the object's ink (red for the picture, dark for the others) spans
  the same box on paper as on the screen (each edge within 2 pixels, text within 4) and most
  of it lies where the other's does.
- plakdor_user_template.ps (template: A the current side, the front cover filled whole, at the
  sheet's corner; B the CD, filled in its upper half, 130 mm to the right): every element is
  printed whole, in every band of the sheet: the front cover dark from its top to its bottom
  (beside the CD's circle too), the CD dark in its upper half inside its circle and white
  below."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ["SV_SOURCE_DIR"], "scripts", "printer"))
import print_raster  # noqa: E402

LABEL_RES = 127  # one pixel 0.2 mm: four model units, as on the screen
TEMPLATE_RES = 100
MM = TEMPLATE_RES / 25.4


def kind(r, g, b):
    if r > 150 and g < 100 and b < 100:
        return "red"
    if r < 90 and g < 90 and b < 90:
        return "dark"
    return None


class Mask:
    def __init__(self, w, h, data, cls, size=600):
        self.w, self.h = min(w, size), min(h, size)
        self.rows = []
        for y in range(self.h):
            line = data[3 * y * w:3 * (y * w + self.w)]
            self.rows.append([kind(line[3 * x], line[3 * x + 1], line[3 * x + 2]) == cls for x in range(self.w)])

    def at(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h and self.rows[y][x]

    def box(self, area):
        l, t, r, b = area
        xs, ys = [], []
        for y in range(max(0, t), min(self.h, b)):
            cols = [x for x in range(max(0, l), min(self.w, r)) if self.rows[y][x]]
            if cols:
                xs += [cols[0], cols[-1]]
                ys.append(y)
        return None if not xs else (min(xs), min(ys), max(xs) + 1, max(ys) + 1)

    def near_share(self, other, area, reach=2):
        """Share of this mask's ink in area with ink of the other within `reach` pixels."""
        l, t, r, b = area
        ink = hit = 0
        for y in range(max(0, t), min(self.h, b)):
            for x in range(max(0, l), min(self.w, r)):
                if self.rows[y][x]:
                    ink += 1
                    hit += any(other.at(x + dx, y + dy) for dy in range(-reach, reach + 1)
                               for dx in range(-reach, reach + 1))
        return hit / float(ink) if ink else 0.0


def check_label(art, tmp, errors):
    job = os.path.join(art, "plakdor_user_label.ps")
    shot = os.path.join(art, "plakdor_user_label_screen.ppm")
    regions = os.path.join(art, "plakdor_user_label_regions.txt")
    for f in (job, shot, regions):
        if not os.path.exists(f):
            errors.append("missing %s (left by plakdor_user_tests)" % f)
            return
    pages = print_raster.render(job, tmp, LABEL_RES)
    if len(pages) != 1:
        errors.append("label: %d pages, expected 1" % len(pages))
        return
    screen = print_raster.read_pnm(shot)
    paper = pages[0]
    masks = {}
    for line in open(regions):
        name, cls, l, t, r, b = line.split()
        area = (int(l), int(t), int(r), int(b))
        if cls not in masks:
            masks[cls] = (Mask(*screen, cls), Mask(*paper, cls))
        s, p = masks[cls]
        sb, pb = s.box(area), p.box(area)
        tol = 4 if "text" in name else 2
        near = min(s.near_share(p, area), p.near_share(s, area))
        print("%s (%s): screen %r, paper %r, %.3f of the ink on the other's" % (name, cls, sb, pb, near))
        if sb is None or pb is None:
            errors.append("%s: no %s ink on the %s" % (name, cls, "screen" if sb is None else "paper"))
            continue
        if any(abs(u - v) > tol for u, v in zip(sb, pb)):
            errors.append("%s: the screen's ink spans %r, the paper's %r" % (name, sb, pb))
        if near < (0.75 if "text" in name else 0.95):
            errors.append("%s: only %.3f of the ink lies where the other's does" % (name, near))


def check_template(art, tmp, errors):
    job = os.path.join(art, "plakdor_user_template.ps")
    if not os.path.exists(job):
        errors.append("missing %s (left by plakdor_user_tests)" % job)
        return
    pages = print_raster.render(job, tmp, TEMPLATE_RES, colour=False)
    if len(pages) != 1:
        errors.append("template: %d pages, expected 1" % len(pages))
        return
    w, h, data = pages[0]

    def grey(x_mm, y_mm):
        x, y = int(x_mm * MM), int(y_mm * MM)
        return data[y * w + x] if 0 <= x < w and 0 <= y < h else 255

    def column(name, x_mm, y0, y1, dark):
        wrong = [y for y in range(y0, y1) if (grey(x_mm, y) < 100) != dark]
        print("%s at %g mm, %d-%d mm: %d of %d rows not %s" % (name, x_mm, y0, y1, len(wrong), y1 - y0,
                                                                "dark" if dark else "white"))
        if wrong:
            errors.append("%s: at %g mm not %s in rows %d..%d mm (%d rows)" % (name, x_mm, "dark" if dark else "white",
                                                                               wrong[0], wrong[-1], len(wrong)))

    column("front cover (A), beside the CD's circle", 3, 3, 118, True)
    column("front cover (A), middle", 60, 3, 118, True)
    column("CD (B), upper half", 160, 15, 52, True)
    column("CD (B), lower half", 160, 60, 110, False)


def main():
    art = print_raster.artifacts()
    errors = []
    with tempfile.TemporaryDirectory() as tmp:
        check_label(art, tmp, errors)
    with tempfile.TemporaryDirectory() as tmp:
        check_template(art, tmp, errors)
    for e in errors:
        print(e)
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
