"""Pictures of the main program's "Audio auslesen" page: 16x16 section label icons in the
look of the other pages' icons (a coloured disc with a white mark, transparent outside)."""

import page_pictures as pp


def _marks(segment_dist):
    return {
        # source choice: a disc with its hole
        210: ((60, 120, 170), pp._any(pp._ring(8, 8, 5.2, 3.8), pp._ring(8, 8, 1.8, 0.9))),
        # preview: a play triangle in a frame
        312: ((40, 140, 60), pp._any(pp._box(4, 4, 12, 5), pp._box(4, 11, 12, 12),
                                     lambda x, y: 6.5 <= x <= 10.5 and abs(y - 8) <= (10.5 - x) * 0.55)),
        # selection: a tick beside two lines
        304: ((230, 120, 20), pp._any(pp._line(3.5, 8, 5.5, 10.5, 0.9, segment_dist),
                                      pp._line(5.5, 10.5, 8, 5, 0.9, segment_dist),
                                      pp._box(9, 6, 13, 7.2), pp._box(9, 9.5, 13, 10.7))),
    }


def pictures(render_alpha, png_bytes, segment_dist):
    out = {}
    for pid, (colour, mark) in sorted(_marks(segment_dist).items()):
        out["dvd_icon_%d.png" % pid] = (png_bytes(16, 16, pp._icon(colour, mark, render_alpha), True), 16, 16)
    return out
