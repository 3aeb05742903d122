#!/usr/bin/env python3
"""Renders the print jobs the print tests left (PostScript from Wine's driver) with
ghostscript and checks each page: as many pages as printed, and on page n one black mark
where the view drew it (the .marks file beside the job names it in printer pixels)."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ['SV_SOURCE_DIR'], 'scripts', 'printer'))
import print_raster  # noqa: E402

RES = 75  # rendering resolution, dots per inch


def ink_bounds(w, h, pixels):
    left, top, right, bottom = w, h, -1, -1
    for y in range(h):
        row = pixels[y * w:(y + 1) * w]
        if min(row) >= 128:
            continue
        xs = [x for x in range(w) if row[x] < 128]
        left, right = min(left, xs[0]), max(right, xs[-1] + 1)
        top, bottom = min(top, y), max(bottom, y + 1)
    return (left, top, right, bottom) if right >= 0 else None


def check(job, art):
    ps = os.path.join(art, job + '.ps')
    marks = os.path.join(art, job + '.marks')
    lines = open(marks).read().split('\n')
    head = lines[0].split()
    dpi, offx, offy = int(head[1]), int(head[3]), int(head[4])
    pages = [list(map(int, l.split()[1:])) for l in lines[1:] if l.startswith('page')]
    with tempfile.TemporaryDirectory() as tmp:
        rendered = print_raster.render(ps, tmp, RES, colour=False, timeout=120)
        errors = []
        if len(rendered) != len(pages):
            errors.append('%s: %d pages rendered, %d printed' % (job, len(rendered), len(pages)))
        scale = RES / dpi
        for i, (raster, page) in enumerate(zip(rendered, pages)):
            k, l, t, r, b = page
            want = ((offx + l) * scale, (offy + t) * scale, (offx + r) * scale, (offy + b) * scale)
            got = ink_bounds(*raster)
            if got is None or any(abs(g - w) > 2 for g, w in zip(got, want)):
                errors.append('%s page %d (mark of page %d): ink %s, expected %s' % (job, i + 1, k, got, want))
            else:
                print('%s page %d: mark of page %d at %s' % (job, i + 1, k, got))
        return errors


def main():
    art = print_raster.artifacts()
    errors = []
    for job in ('afx_print_direct', 'afx_print_pages23'):
        errors += check(job, art)
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main())
