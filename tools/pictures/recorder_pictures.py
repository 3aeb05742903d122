"""Pictures of the sound recorder page: the section icon 232 (source selection), a
microphone on the section icons' round ground. Deterministic: the same bytes on every run."""

import convert_pictures


def _microphone(x, y):
    head = (x - 8) ** 2 / 2.6 ** 2 + (y - 6.2) ** 2 / 3.6 ** 2 <= 1.0
    cup = 4.2 <= (x - 8) ** 2 + (y - 8.2) ** 2 <= 6.4 ** 2 * 0.42 and y >= 8.2
    stem = 7.3 <= x <= 8.7 and 11 <= y <= 13
    base = 5.5 <= x <= 10.5 and 12.6 <= y <= 13.6
    return head or cup or stem or base


def pictures(render_alpha, png_bytes):
    icon = convert_pictures._section_icon((170, 60, 60), _microphone, render_alpha)
    return {"sonvix_icon_232.png": (png_bytes(16, 16, icon, True), 16, 16)}
