#!/usr/bin/env python3
"""Compares page 1 of the program's print preview (captured from the screen by
plakdor_app_tests: the sheet inside its frame) with page 1 of the job the preview's Print
button printed (rendered with ghostscript).

Both go to one grid, the preview's pixels: every preview pixel stands for a box of the printed
raster, whose mean grey is the printed pixel; both are then split into ink and paper. The
pages must agree:
- everywhere: nearly every ink pixel of the one has ink of the other within one pixel, and the
  ink of both spans the same box (each edge within one pixel): a missing or extra object, a
  page moved or scaled by two pixels (1 mm) or more, fails;
- at the serial number (where printed pages 1 and 2 differ): the preview's ink there matches
  page 1's number, clearly better than page 2's, and spans page 1's box (each edge within two
  pixels): the preview showing another page's number, or a number of another size, fails.
With --page N the preview is compared with printed page N instead (to see the check fail)."""
import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ["SV_SOURCE_DIR"], "scripts", "printer"))
import print_raster  # noqa: E402

RES = 150
INK = 160  # grey below this is ink (both sides)
# Share of one side's ink pixels that must have ink of the other within one pixel.
AGREE = 0.95
# At the number: page 1's share at least this, and this much above the other page's.
NUMBER_AGREE = 0.9
NUMBER_MARGIN = 0.2


class Grid:
    """Ink (True) and paper (False) on a w x h grid."""

    def __init__(self, w, h, rows):
        self.w, self.h, self.rows = w, h, rows

    def ink(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h and self.rows[y][x]

    def near(self, x, y):
        return any(self.ink(x + dx, y + dy) for dy in (-1, 0, 1) for dx in (-1, 0, 1))

    def box(self, area=None):
        l, t, r, b = area or (0, 0, self.w, self.h)
        xs, ys = [], []
        for y in range(max(0, t), min(self.h, b)):
            row = self.rows[y]
            cols = [x for x in range(max(0, l), min(self.w, r)) if row[x]]
            if cols:
                xs += [cols[0], cols[-1]]
                ys.append(y)
        return None if not xs else (min(xs), min(ys), max(xs) + 1, max(ys) + 1)

    def count(self, area=None):
        l, t, r, b = area or (0, 0, self.w, self.h)
        return sum(1 for y in range(max(0, t), min(self.h, b)) for x in range(max(0, l), min(self.w, r))
                   if self.rows[y][x])


def agreement(a, b, area=None):
    """Share of a's ink pixels (in area) that have ink of b within one pixel; 1 without ink."""
    l, t, r, bottom = area or (0, 0, a.w, a.h)
    ink = hit = 0
    for y in range(max(0, t), min(a.h, bottom)):
        for x in range(max(0, l), min(a.w, r)):
            if a.rows[y][x]:
                ink += 1
                hit += b.near(x, y)
    return hit / float(ink) if ink else 1.0


def preview_grid(path):
    w, h, data = print_raster.read_pnm(path)
    rows = []
    for y in range(h):
        line = data[3 * y * w:3 * (y + 1) * w]
        rows.append([(line[3 * x] * 30 + line[3 * x + 1] * 59 + line[3 * x + 2] * 11) < INK * 100 for x in range(w)])
    return Grid(w, h, rows)


def printed_grid(page, w, h):
    """The printed page (grey raster) on the preview's grid. The preview drew the whole sheet
    into its page rect of (w + 2) x (h + 2) pixels; the frame covers the outer ones."""
    rw, rh, data = page
    fw, fh = w + 2, h + 2
    xs = [(x + 1) * rw // fw for x in range(fw)]
    ys = [(y + 1) * rh // fh for y in range(fh)]
    rows = []
    for y in range(h):
        y0, y1 = ys[y], max(ys[y] + 1, ys[y + 1])
        sums = [0] * rw
        for ry in range(y0, y1):
            line = data[ry * rw:(ry + 1) * rw]
            for x in range(rw):
                sums[x] += line[x]
        row = []
        for x in range(w):
            x0, x1 = xs[x], max(xs[x] + 1, xs[x + 1])
            row.append(sum(sums[x0:x1]) < INK * (x1 - x0) * (y1 - y0))
        rows.append(row)
    return Grid(w, h, rows)


def diff_box(p, q):
    """Box of the pixels where two grids differ, or None."""
    xs, ys = [], []
    for y in range(p.h):
        if p.rows[y] == q.rows[y]:
            continue
        cols = [x for x in range(p.w) if p.rows[y][x] != q.rows[y][x]]
        xs += [cols[0], cols[-1]]
        ys.append(y)
    return None if not xs else (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


def close(a, b, tolerance):
    return a is not None and b is not None and all(abs(u - v) <= tolerance for u, v in zip(a, b))


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--page", type=int, default=1, help="printed page to compare the preview with")
    opts = args.parse_args()
    art = print_raster.artifacts()
    shot, job = os.path.join(art, "plakdor_app_preview_page1.ppm"), os.path.join(art, "plakdor_app_serial_preview.ps")
    for f in (shot, job):
        if not os.path.exists(f):
            sys.exit("missing %s (left by plakdor_app_tests)" % f)
    errors = []
    preview = preview_grid(shot)
    with tempfile.TemporaryDirectory() as tmp:
        pages = print_raster.render(job, tmp, RES, colour=False)
    if len(pages) != 3:
        sys.exit("the preview's job has %d pages, expected 3" % len(pages))
    printed = [printed_grid(p, preview.w, preview.h) for p in pages]
    want = printed[opts.page - 1]
    print("preview page %dx%d px; ink: preview %d px, printed page %d %d px"
          % (preview.w, preview.h, preview.count(), opts.page, want.count()))

    # The whole page.
    ab, ba = agreement(preview, want), agreement(want, preview)
    box_p, box_w = preview.box(), want.box()
    print("whole page: %.3f of the preview's ink on printed ink, %.3f the other way; ink box %r / %r"
          % (ab, ba, box_p, box_w))
    if min(ab, ba) < AGREE:
        errors.append("page: ink agrees %.3f / %.3f, at least %.2f expected" % (ab, ba, AGREE))
    if not close(box_p, box_w, 1):
        errors.append("page: the preview's ink spans %r, the printed page's %r" % (box_p, box_w))

    # The serial number: where printed pages 1 and 2 differ.
    number = diff_box(printed[0], printed[1])
    if number is None:
        errors.append("printed pages 1 and 2 are the same: no number to compare")
    else:
        area = (number[0] - 2, number[1] - 2, number[2] + 2, number[3] + 2)
        # The page compared against the closest other page: page 2 for page 1, else page 1.
        other_no = 2 if opts.page == 1 else 1
        mine, other = [min(agreement(preview, g, area), agreement(g, preview, area))
                       for g in (want, printed[other_no - 1])]
        box_p, box_w = preview.box(area), want.box(area)
        print("number at %r: the preview agrees %.3f with printed page %d's, %.3f with page %d's; ink box %r / %r"
              % (area, mine, opts.page, other, other_no, box_p, box_w))
        if mine < NUMBER_AGREE or mine < other + NUMBER_MARGIN:
            errors.append("number: the preview agrees %.3f with page %d's, %.3f with page %d's (at least %.2f and "
                          "%.2f above the other expected)" % (mine, opts.page, other, other_no, NUMBER_AGREE,
                                                              NUMBER_MARGIN))
        if not close(box_p, box_w, 2):  # glyphs rasterised at two resolutions
            errors.append("number: the preview's ink spans %r, the printed page's %r" % (box_p, box_w))
    for e in errors:
        print(e)
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
