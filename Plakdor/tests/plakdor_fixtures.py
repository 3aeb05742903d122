#!/usr/bin/env python3
"""Checks of the label editor against independent tools: the record codec and ImageMagick.

    plakdor_fixtures.py records  TESTEXE   codec-made records <-> the objects' records
    plakdor_fixtures.py pictures TESTEXE   ImageMagick-made pictures <-> the picture code

Makes the fixtures in a temporary folder, runs the test program under Wine with
PLAKDOR_FIXTURES naming the folder, then checks what the program wrote there."""
import os
import random
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "codec"))
import label_codec as codec  # noqa: E402

SOURCE = os.environ.get("SV_SOURCE_DIR", os.path.join(HERE, "..", ".."))


def run_exe(exe, folder, extra_env=None):
    env = dict(os.environ)
    env["PLAKDOR_FIXTURES"] = "Z:" + folder.replace("/", "\\")
    env.update(extra_env or {})
    rc = subprocess.call([os.path.join(SOURCE, "scripts", "wine-run.sh"), exe, "--gtest_brief=1"], env=env)
    if rc != 0:
        sys.exit("test program failed (%d)" % rc)


# ---- records -------------------------------------------------------------------------

def fields_text(type_id, p, rect, generated, type_field):
    lines = ["type %d" % type_id]
    for k in codec.INT_FIELDS_1 + codec.INT_FIELDS_2 + codec.ADJ_INT_FIELDS:
        lines.append("%s %d" % (k, p[k]))
    for k in codec.DBL_FIELDS + codec.CROP_FIELDS + ("brightness",):
        lines.append("%s %s" % (k, struct.pack("<d", p[k]).hex()))
    lines.append("text %s" % p["text"].hex())
    lines.append("charFormat %s" % p["charFormat"].hex())
    lines.append("rect %d %d %d %d" % rect)
    lines.append("generated %d" % generated)
    lines.append("typeField %d" % type_field)
    return "\n".join(lines) + "\n"


def record_cases():
    rnd = random.Random(32)
    cases = []
    for type_id in (3, 4, 7, 8, 10):
        p = codec.new_props()
        for k in codec.INT_FIELDS_1 + codec.INT_FIELDS_2 + codec.ADJ_INT_FIELDS:
            p[k] = rnd.randrange(-5, 1 << 24)
        p["lineColour"] = 0x00336699
        for k in codec.DBL_FIELDS + codec.CROP_FIELDS + ("brightness",):
            p[k] = rnd.uniform(-1000, 1000)
        p["text"] = bytes(rnd.choice(b"abcxyz\xe4\xf6\xfc\xdf 019\\/") for _ in range(300))
        cf = bytearray(codec.new_charformat(480, b"Times New Roman"))
        struct.pack_into("<IIi", cf, 0, 84, 0xE8000001, 1)  # size, mask, bold
        cf[20:24] = struct.pack("<I", 0x000000FF)
        p["charFormat"] = bytes(cf)
        rect = (rnd.randrange(-100, 3000), rnd.randrange(-100, 3000), rnd.randrange(-100, 3000), rnd.randrange(-100, 3000))
        cases.append(("type%d" % type_id, type_id, p, rect, type_id % 2, type_id))
    # a new record with a short text and the largest archive-string length of one byte
    p = codec.new_props()
    p["text"] = b"x" * 254
    cases.append(("short", 3, p, (0, 0, 10, 10), 0, 3))
    return cases


def check_records(exe):
    with tempfile.TemporaryDirectory(prefix="plakdor-rec-") as folder:
        for name, type_id, p, rect, gen, tf in record_cases():
            with open(os.path.join(folder, name + ".bin"), "wb") as f:
                f.write(codec.encode_body(p, rect, gen, tf))
            with open(os.path.join(folder, name + ".fields"), "w") as f:
                f.write(fields_text(type_id, p, rect, gen, tf))
        # new record: 655 bytes
        assert len(codec.encode_props(codec.new_props())) == 655
        run_exe(exe, folder)
        # Objects the program wrote with RTF (types 5 and 6): the codec reads each to its end.
        outs = sorted(x for x in os.listdir(folder) if x.endswith(".obj"))
        if os.environ.get("PLAKDOR_EXPECT_RTF") and not outs:
            sys.exit("the program wrote no objects with RTF")
        for name in outs:
            type_id = int(name.split("_")[0][4:])
            data = open(os.path.join(folder, name), "rb").read()
            obj, end = codec.decode_object(type_id, data)
            if end != len(data):
                sys.exit("%s: codec read %d of %d bytes" % (name, end, len(data)))
            pieces = obj["rtf_pieces"] if type_id == 5 else obj["inner"]["rtf_pieces"]
            rtf = b"".join(pieces)
            if not rtf.startswith(b"{\\rtf") or rtf.rstrip(b"\0\r\n")[-1:] != b"}":
                sys.exit("%s: not one RTF group" % name)
            if pieces[-1].strip(b"\0\r\n") == b"":
                sys.exit("%s: a last piece of only NUL/CR/LF" % name)
            # re-encoded by the codec: the same bytes
            if type_id == 5:
                again = codec.encode_object(5, obj["props"], obj["rect"], obj["generated"], obj["typeField"],
                                            rtf_pieces=pieces)
            else:
                again = codec.encode_object(6, obj["props"], obj["rect"], obj["generated"], obj["typeField"],
                                            inner=obj["inner"])
            if again != data:
                sys.exit("%s: codec re-encoding differs" % name)
            print("%s: %d bytes, %d pieces, RTF %d bytes" % (name, len(data), len(pieces), len(rtf)))
    print("records: ok")


# ---- pictures --------------------------------------------------------------------------

def magick(*args):
    subprocess.check_call(["convert"] + list(args))


def raw_rgb(path, out, size_field_zero=False):
    """ImageMagick's independent decoding as raw 8-bit RGB rows, top row first. The label
    editor's BMP files carry 0 in the file header's size field, which ImageMagick reports
    as a warning (and still decodes)."""
    p = subprocess.run(["convert", path, "-depth", "8", "rgb:" + out], capture_output=True, text=True)
    if p.returncode != 0:
        if not (size_field_zero and "length and filesize do not match" in p.stderr and os.path.exists(out)):
            sys.exit("ImageMagick failed on %s: %s" % (path, p.stderr))


def check_pictures(exe):
    with tempfile.TemporaryDirectory(prefix="plakdor-pic-") as folder:
        j = lambda n: os.path.join(folder, n)  # noqa: E731
        # JPEGs: RGB (a gradient with quadrants), grey, CMYK
        magick("-size", "64x48", "gradient:red-blue", "(", "-size", "64x48", "gradient:yellow-green", "-rotate", "90",
               "-resize", "64x48!", ")", "-compose", "multiply", "-composite", "-quality", "92", j("rgb.jpg"))
        magick("-size", "40x30", "gradient:white-black", "-colorspace", "Gray", "-quality", "92", j("grey.jpg"))
        magick(j("rgb.jpg"), "-colorspace", "CMYK", "-quality", "95", j("cmyk.jpg"))
        for n in ("rgb", "grey", "cmyk"):
            raw_rgb(j(n + ".jpg"), j(n + ".rgb"))
        # quadrants: red top-left, green top-right, blue bottom-left, white bottom-right
        magick("-size", "40x30", "xc:red", "-fill", "lime", "-draw", "rectangle 20,0 39,14", "-fill", "blue",
               "-draw", "rectangle 0,15 19,29", "-fill", "white", "-draw", "rectangle 20,15 39,29",
               "-quality", "100", "-sampling-factor", "1x1", j("quad.jpg"))
        magick("-size", "40x30", "xc:red", "-fill", "lime", "-draw", "rectangle 20,0 39,14", "-fill", "blue",
               "-draw", "rectangle 0,15 19,29", "-fill", "white", "-draw", "rectangle 20,15 39,29",
               "-type", "TrueColor", "BMP3:" + j("quad.bmp"))
        magick("-size", "8x8", "xc:rgb(100,60,130)", "-type", "TrueColor", "BMP3:" + j("mid.bmp"))
        # BMPs of each depth (ImageMagick writes them; the program reads them)
        magick(j("rgb.jpg"), "-type", "TrueColor", "BMP3:" + j("d24.bmp"))
        magick(j("rgb.jpg"), "-colors", "200", "-type", "Palette", "BMP3:" + j("d8.bmp"))
        magick(j("rgb.jpg"), "-colors", "16", "-type", "Palette", "BMP3:" + j("d4.bmp"))
        magick(j("rgb.jpg"), "-monochrome", "-type", "Bilevel", "BMP3:" + j("d1.bmp"))
        for n in ("d24", "d8", "d4", "d1"):
            raw_rgb(j(n + ".bmp"), j(n + ".rgb"))
        # a top-down BMP (negative height) and an RLE one: not drawn
        data = bytearray(open(j("d24.bmp"), "rb").read())
        h = struct.unpack_from("<i", data, 22)[0]
        struct.pack_into("<i", data, 22, -h)
        open(j("topdown.bmp"), "wb").write(data)
        magick(j("rgb.jpg"), "-colors", "200", "-type", "Palette", "-compress", "RLE", "BMP3:" + j("rle.bmp"))
        # damaged files
        open(j("bad.jpg"), "wb").write(open(j("rgb.jpg"), "rb").read()[:300])
        open(j("junk.jpg"), "wb").write(b"\xff\xd8\xff" + bytes(range(256)) * 4)
        bad = bytearray(open(j("d24.bmp"), "rb").read())
        struct.pack_into("<I", bad, 10, 20)  # pixel offset below 54
        open(j("badoff.bmp"), "wb").write(bad)
        bad = bytearray(open(j("d24.bmp"), "rb").read())
        struct.pack_into("<I", bad, 10, 5000)  # pixel offset past the header's room
        open(j("badoff2.bmp"), "wb").write(bad)
        open(j("short.bmp"), "wb").write(open(j("d24.bmp"), "rb").read()[:200])

        run_exe(exe, folder)

        # BMPs the program wrote through CDib: ImageMagick reads the same pixels
        written = sorted(x for x in os.listdir(folder) if x.startswith("cdib_") and x.endswith(".bmp"))
        if not written:
            sys.exit("the program wrote no BMPs")
        for name in written:
            src = name[len("cdib_"):-4]
            raw_rgb(j(name), j(name + ".rgb"), size_field_zero=True)
            a = open(j(name + ".rgb"), "rb").read()
            b = open(j(src + ".rgb"), "rb").read()
            if a != b:
                sys.exit("%s: ImageMagick reads other pixels than in %s" % (name, src))
            print("%s: %d bytes of pixels equal" % (name, len(a)))
    print("pictures: ok")


def main():
    kind, exe = sys.argv[1], sys.argv[2]
    if kind == "records":
        check_records(exe)
    elif kind == "pictures":
        check_pictures(exe)
    else:
        sys.exit("unknown check " + kind)


if __name__ == "__main__":
    main()
