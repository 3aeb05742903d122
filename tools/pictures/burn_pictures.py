"""Pictures of the burn and erase pages: the compilation's row images (bitmap 198: file,
folder on magenta) and the section label icons 183 (erase method), 185 (recorder), 209
(audio files) and 210 (data files), in the look of the other pages' icons."""

import page_pictures
from page_pictures import _any, _box, _disc, _ring

MAGENTA = (255, 0, 255)


def _marks(segment_dist):
    line = lambda ax, ay, bx, by, w: lambda x, y: segment_dist(x, y, ax, ay, bx, by) <= w
    return {
        # erase method: a disc with a wiping stroke
        183: ((120, 120, 130), _any(_ring(8, 8, 5, 3.8), line(4, 11.5, 12, 4.5, 1.0))),
        # recorder: a drive with its tray and a light
        185: ((40, 110, 170), _any(_box(3.5, 5, 12.5, 6.2), _box(3.5, 9.8, 12.5, 11), _box(3.5, 5, 4.7, 11),
                                   _box(11.3, 5, 12.5, 11), _box(9, 7.4, 11, 8.6))),
        # audio files: a note
        209: ((200, 90, 30), _any(_disc(6.2, 11, 1.9), _box(7.3, 3.5, 8.5, 11), line(8, 4, 11.5, 6, 0.8))),
        # data files: a folder
        210: ((220, 160, 30), _any(_box(3.5, 6, 12.5, 12), _box(3.5, 4.5, 7, 6.5))),
    }


def _row_image(kind):
    """16x16 on magenta: a sheet with a folded corner (file) or a yellow folder."""
    rows = []
    for y in range(16):
        row = []
        for x in range(16):
            if kind == "file":
                inside = 3 <= x <= 12 and 1 <= y <= 14 and not (x - 8 > y - 1 and x >= 9)
                edge = inside and (x in (3, 12) or y in (1, 14) or x - 8 == y - 1 or (x == 9 and y <= 5) or
                                   (y == 5 and x >= 9))
                row.append((90, 90, 90) if edge else (255, 255, 255) if inside else MAGENTA)
            else:
                body = 1 <= x <= 14 and 4 <= y <= 13
                tab = 1 <= x <= 6 and 2 <= y <= 4
                edge = (body and (x in (1, 14) or y in (4, 13))) or (tab and (y == 2 or x in (1, 6)))
                row.append((150, 110, 20) if edge else (250, 205, 80) if body or tab else MAGENTA)
        rows.append(row)
    return rows


def pictures(render_alpha, png_bytes, bmp_bytes, segment_dist):
    out = {}
    for pid, (colour, mark) in sorted(_marks(segment_dist).items()):
        out["sonvix_icon_%d.png" % pid] = (png_bytes(16, 16, page_pictures._icon(colour, mark, render_alpha), True),
                                           16, 16)
    images = [_row_image("file"), _row_image("folder")]
    out["burn_list_images.bmp"] = (bmp_bytes(32, 16, [images[0][y] + images[1][y] for y in range(16)]), 32, 16)
    return out
