#!/usr/bin/env python3
"""Label documents (".pkd") against the independent codec, both ways:

    plakdor_doc_fixtures.py TESTEXE

Writes a document made by the codec (every object kind, a generated object, a background,
z-order not by kind) with the fields the program must load from it, runs the document test
program under Wine, then reads the document the program made by gestures with the codec and
compares it field by field with what the program said it holds."""
import os
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "codec"))
import label_codec as codec  # noqa: E402
from plakdor_fixtures import run_exe  # noqa: E402


def rtf_of(text):
    return b"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + text + b"}"


def obj(p, rect, generated=0):
    return {"props": p, "rect": rect, "generated": generated}


def field_line(part, n, type_id, o, text):
    p = o["props"]
    r = o["rect"]
    return "%d %d %d %d %d %d %d %d %d %d %d %d %d %s\n" % (
        part, n, type_id, r[0], r[1], r[2], r[3], p["lineColour"] & 0xFFFFFFFF, p["fillColour"] & 0xFFFFFFFF,
        p["effectType"], p["effectQuality"], p["serialStart"], o["generated"], text.hex())


def codec_document():
    """The parts and the fields the program shows after loading them."""
    parts, lines = [], []
    for part in range(4):
        objects = []

        def props(**kw):
            p = codec.new_props()
            p.update(lineColour=0x102030 + part, fillColour=0x405060 + part)
            p.update(kw)
            return p

        rich = obj(props(), (900, 300, 2000, 700))
        rich["rtf_pieces"] = [rtf_of(b"Codec ")[:20], rtf_of(b"Codec %d" % part)[20:]]
        effect_props = props(text=b"Rund %d" % part, effectType=part % 2, effectQuality=2 - part % 3,
                             ringInner=0.8, ringOuter=0.97, rotationAngle=15.0)
        effect = obj(effect_props, (300, 1500, 1300, 2400))
        effect["inner"] = {"props": effect_props, "rect": (300, 1500, 1300, 2400), "generated": 0, "typeField": 5,
                           "rtf_pieces": [rtf_of(b"Rund %d" % part)]}
        objects += [
            (4, obj(props(), (700, 200, 1100, 600))),
            (3, obj(props(), (100 + part, 100, 500, 400))),
            (7, obj(props(), (300, 2000, 900, 1400))),  # an upward line: its rect inverted
            (5, rich),
            (6, effect),
            (8, obj(props(text=b"C:\\nirgends\\bild.jpg", pictureKind=0), (1500, 1500, 2000, 2000))),
            (10, obj(props(serialSource=1, serialStart=500 + part), (1500, 2100, 2400, 2400))),
            (3, obj(props(), (2000, 100, 2400, 300), generated=1)),
        ]
        bg = None
        if part == 3:
            bg = obj(props(text=b"C:\\nirgends\\hinten.bmp", pictureKind=1), (230, 100, 2990, 2500))
            bg["typeField"] = 8
            lines.append(field_line(part, -1, 8, bg, bg["props"]["text"]))
        for n, (type_id, o) in enumerate(objects):
            text = b"Codec %d" % part if type_id == 5 else o["props"]["text"]
            lines.append(field_line(part, n, type_id, o, text))
        parts.append({"background": bg, "objects": objects})
    return codec.encode_document(parts), "".join(lines)


def check_made(folder):
    data = open(os.path.join(folder, "made.pkd"), "rb").read()
    parts, end = codec.decode_document(data)
    if end != len(data):
        sys.exit("made.pkd: the codec read %d of %d bytes" % (end, len(data)))
    said = open(os.path.join(folder, "made.fields"), "rb").read().decode("latin-1").splitlines()
    got = []
    for i, part in enumerate(parts):
        objs = ([(8, part["background"])] if part["background"] else []) + part["objects"]
        first = -1 if part["background"] else 0
        for n, (type_id, o) in enumerate(objs, start=first):
            if o["typeField"] != type_id:
                sys.exit("part %d object %d: type field %d under id %d" % (i, n, o["typeField"], type_id))
            text = o["props"]["text"]
            if type_id in (5, 6):
                pieces = o["rtf_pieces"] if type_id == 5 else o["inner"]["rtf_pieces"]
                rtf = b"".join(pieces)
                if not rtf.startswith(b"{\\rtf"):
                    sys.exit("part %d object %d: no RTF" % (i, n))
                if type_id == 6 and o["inner"]["typeField"] != 5:
                    sys.exit("part %d object %d: inner record is not rich text" % (i, n))
            got.append((type_id, field_line(i, n, type_id, o, text).rstrip("\n"), rtf if type_id in (5, 6) else b""))
    if len(got) != len(said):
        sys.exit("made.pkd holds %d objects, the program said %d" % (len(got), len(said)))
    for (type_id, line, rtf), want in zip(got, said):
        if type_id == 5:
            # Rich text: the record's fields, and its plain text inside the RTF (its ASCII tail).
            head, text_hex = want.rsplit(" ", 1)
            if line.rsplit(" ", 1)[0] != head:
                sys.exit("rich text differs:\n codec   %s\n program %s" % (line, want))
            tail = bytes.fromhex(text_hex).decode("latin-1").encode("ascii", "ignore")[-6:]
            if tail not in rtf:
                sys.exit("rich text %r not in its RTF" % tail)
        elif line != want:
            sys.exit("object differs:\n codec   %s\n program %s" % (line, want))
        if type_id == 6 and bytes.fromhex(want.rsplit(" ", 1)[1]) not in rtf:
            sys.exit("the text effect's inner RTF lacks its text")
    print("made.pkd: %d bytes, %d objects read by the codec as the program made them" % (len(data), len(got)))


def main():
    exe = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="plakdor-doc-") as folder:
        data, fields = codec_document()
        with open(os.path.join(folder, "codec.pkd"), "wb") as f:
            f.write(data)
        with open(os.path.join(folder, "codec.fields"), "w", newline="\n") as f:
            f.write(fields)
        run_exe(exe, folder, ["--gtest_filter=*AgainstTheCodec*"])
        check_made(folder)
    print("documents: ok")


if __name__ == "__main__":
    main()
