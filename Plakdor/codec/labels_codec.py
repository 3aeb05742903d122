"""Independent codec of the label template file ("labels.cde"): a count, then per template
its name (archive string), eight doubles (calibration left/top, left of A/B/C, top of A/B/C),
two spare integers, two doubles (calibration copies) and the three element types."""
import math
import struct

from label_codec import CodecError, decode_string, encode_string

DOUBLES_1 = ("calibrationLeft", "calibrationTop", "aLeft", "bLeft", "cLeft", "aTop", "bTop", "cTop")
INTS_1 = ("spare1", "spare2")
DOUBLES_2 = ("calibrationLeft2", "calibrationTop2")
INTS_2 = ("aType", "bType", "cType")


def new_template(name=b""):
    t = {"name": name}
    for k in DOUBLES_1 + DOUBLES_2:
        t[k] = 0.0
    for k in INTS_1:
        t[k] = 0
    t.update(aType=1, bType=0, cType=0)
    return t


def encode_labels(templates):
    out = bytearray(struct.pack("<i", len(templates)))
    for t in templates:
        out += encode_string(t["name"])
        out += struct.pack("<8d", *(t[k] for k in DOUBLES_1))
        out += struct.pack("<2i", *(t[k] for k in INTS_1))
        out += struct.pack("<2d", *(t[k] for k in DOUBLES_2))
        out += struct.pack("<3i", *(t[k] for k in INTS_2))
    return bytes(out)


def decode_labels(buf):
    if len(buf) < 4:
        raise CodecError("no count")
    (count,), off = struct.unpack_from("<i", buf, 0), 4
    if count < 0:
        raise CodecError("negative count")
    out = []
    for _ in range(count):
        t = {}
        t["name"], off = decode_string(buf, off)
        if off + 100 > len(buf):
            raise CodecError("template past the end")
        vals = struct.unpack_from("<8d2i2d3i", buf, off)
        off += 100
        for k, v in zip(DOUBLES_1 + INTS_1 + DOUBLES_2 + INTS_2, vals):
            if isinstance(v, float) and not math.isfinite(v):
                raise CodecError("%s is not finite" % k)
            t[k] = v
        out.append(t)
    return out, off
