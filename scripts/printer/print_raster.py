"""Rasters of print jobs for the print tests' checkers: a PostScript job from Wine's driver
rendered page by page with ghostscript, each page read as (width, height, bytes)."""
import os
import subprocess
import sys


def read_pnm(path):
    """A binary PGM (P5, 1 byte a pixel) or PPM (P6, 3 bytes a pixel): (w, h, bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    # magic, width, height, maximum; comments ("#" to the end of the line) between
    tokens, pos = [], 0
    while len(tokens) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        tokens.append(data[pos:end])
        pos = end
    if tokens[0] not in (b"P5", b"P6"):
        sys.exit("%s: not a binary PGM/PPM" % path)
    w, h = int(tokens[1]), int(tokens[2])
    size = w * h * (3 if tokens[0] == b"P6" else 1)
    return w, h, data[pos + 1:pos + 1 + size]


def render(ps, folder, res, colour=True, timeout=170):
    """Renders every page of the job at `res` dots per inch into `folder` (which must hold
    no other pages of the job) and returns the pages in order."""
    stem = os.path.basename(ps)
    ext = "ppm" if colour else "pgm"
    out = os.path.join(folder, stem + "-%03d." + ext)
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=%s" % ("ppmraw" if colour else "pgmraw"),
                    "-r%d" % res, "-sOutputFile=" + out, ps], check=True, timeout=timeout)
    pages = sorted(f for f in os.listdir(folder) if f.startswith(stem + "-") and f.endswith("." + ext))
    return [read_pnm(os.path.join(folder, p)) for p in pages]


def artifacts():
    return os.path.join(os.environ["SV_BINARY_DIR"], "artifacts")
