#!/usr/bin/env python3
"""Independent codec of the label editor's stored records: the property record, the object
body and the type-specific additions (rich text pieces, the text effect's inner rich text).

Layout (little-endian; i = int32, d = double, s = archive string):
  properties: i lineColour, fillColour, spare, lineThickness, linePattern, fillStyle;
              s text; d ringInner, ringOuter, angleStart, angleSpan, rotationAngle, radius;
              i effectType, effectQuality, serialSource, serialStart, pictureKind;
              charFormat: 510 bytes (84-byte character format block, 426 zeros);
              d cropBottom, cropLeft, cropRight, cropTop; i rotate90, mirrorVertical,
              mirrorHorizontal; d brightness
  body:       properties, i left, top, right, bottom, generated, typeField
  type 5:     body, then RTF pieces {i n; n bytes} up to the piece where the RTF's outer
              group closes (no count, no end marker)
  type 6:     body, then the inner rich text's body and pieces

Label document (".pkd"; no magic, version or lengths):
  file := part0 part1 part2 part3
  part := i hasBackground, [picture body when != 0], i count,
          count x (i typeId, record)       z-order, bottom first; nothing more when count < 1
  record := the object above for 3, 4, 5, 6, 7, 8, 10; nothing for other ids (each is one object)
"""
import struct

INT_FIELDS_1 = ("lineColour", "fillColour", "spare", "lineThickness", "linePattern", "fillStyle")
DBL_FIELDS = ("ringInner", "ringOuter", "angleStart", "angleSpan", "rotationAngle", "radius")
INT_FIELDS_2 = ("effectType", "effectQuality", "serialSource", "serialStart", "pictureKind")
CROP_FIELDS = ("cropBottom", "cropLeft", "cropRight", "cropTop")
ADJ_INT_FIELDS = ("rotate90", "mirrorVertical", "mirrorHorizontal")
BODY_FIELDS = ("left", "top", "right", "bottom", "generated", "typeField")
CHARFORMAT_BYTES = 84
CHARFORMAT_STORED = 510


class CodecError(Exception):
    pass


def new_charformat(height=720, face=b"Arial"):
    """A new record's block: every byte 0 but the height (offset 12) and the face (26)."""
    block = bytearray(CHARFORMAT_BYTES)
    struct.pack_into("<i", block, 12, height)
    block[26:26 + len(face)] = face
    return bytes(block)


def new_props():
    p = {k: 0 for k in INT_FIELDS_1 + DBL_FIELDS + INT_FIELDS_2 + CROP_FIELDS + ADJ_INT_FIELDS}
    for k in DBL_FIELDS + CROP_FIELDS:
        p[k] = 0.0
    p.update(lineThickness=1, radius=1100.0, effectQuality=2, serialSource=1, brightness=1.0,
             text=b"", charFormat=new_charformat())
    return p


def encode_string(s):
    n = len(s)
    if n < 0xFF:
        head = struct.pack("<B", n)
    elif n < 0xFFFE:
        head = struct.pack("<BH", 0xFF, n)
    else:
        head = struct.pack("<BHI", 0xFF, 0xFFFF, n)
    return head + s


def decode_string(buf, off):
    n, off = _take("<B", buf, off)
    if n == 0xFF:
        n, off = _take("<H", buf, off)
        if n == 0xFFFF:
            n, off = _take("<I", buf, off)
        elif n == 0xFFFE:
            raise CodecError("wide strings are not written by the label editor")
    if off + n > len(buf):
        raise CodecError("string past the end")
    return bytes(buf[off:off + n]), off + n


def _take(fmt, buf, off):
    size = struct.calcsize(fmt)
    if off + size > len(buf):
        raise CodecError("record past the end at %d" % off)
    return struct.unpack_from(fmt, buf, off)[0], off + size


def encode_props(p):
    out = bytearray()
    for k in INT_FIELDS_1:
        out += struct.pack("<i", p[k])
    out += encode_string(p["text"])
    for k in DBL_FIELDS:
        out += struct.pack("<d", p[k])
    for k in INT_FIELDS_2:
        out += struct.pack("<i", p[k])
    cf = p["charFormat"]
    if len(cf) != CHARFORMAT_BYTES:
        raise CodecError("character format block must be 84 bytes")
    out += cf + bytes(CHARFORMAT_STORED - CHARFORMAT_BYTES)
    for k in CROP_FIELDS:
        out += struct.pack("<d", p[k])
    for k in ADJ_INT_FIELDS:
        out += struct.pack("<i", p[k])
    out += struct.pack("<d", p["brightness"])
    return bytes(out)


def decode_props(buf, off=0):
    p = {}
    for k in INT_FIELDS_1:
        p[k], off = _take("<i", buf, off)
    p["text"], off = decode_string(buf, off)
    for k in DBL_FIELDS:
        p[k], off = _take("<d", buf, off)
    for k in INT_FIELDS_2:
        p[k], off = _take("<i", buf, off)
    if off + CHARFORMAT_STORED > len(buf):
        raise CodecError("character format past the end")
    p["charFormat"] = bytes(buf[off:off + CHARFORMAT_BYTES])
    off += CHARFORMAT_STORED
    for k in CROP_FIELDS:
        p[k], off = _take("<d", buf, off)
    for k in ADJ_INT_FIELDS:
        p[k], off = _take("<i", buf, off)
    p["brightness"], off = _take("<d", buf, off)
    return p, off


def encode_body(p, rect, generated, type_field):
    return encode_props(p) + struct.pack("<6i", *rect, generated, type_field)


def decode_body(buf, off=0):
    p, off = decode_props(buf, off)
    vals = []
    for _ in BODY_FIELDS:
        v, off = _take("<i", buf, off)
        vals.append(v)
    return {"props": p, "rect": tuple(vals[:4]), "generated": vals[4], "typeField": vals[5]}, off


class RtfScanner:
    """Follows an RTF stream piece by piece and tells when its outer group closes.
    Escapes (\\{ \\} \\\\), control words with their parameters and \\binN data are skipped."""

    def __init__(self):
        self.depth = 0
        self.started = False
        self.closed = False
        self.state = "text"  # text, slash, word, param, bin
        self.word = b""
        self.param = b""
        self.binleft = 0

    def feed(self, data):
        for i, c in enumerate(data):
            if self.closed:
                return i
            ch = bytes((c,))
            if self.state == "bin":
                self.binleft -= 1
                if self.binleft == 0:
                    self.state = "text"
                continue
            if self.state == "slash":
                if ch.isalpha():
                    self.state, self.word, self.param = "word", ch, b""
                else:
                    self.state = "text"
                continue
            if self.state in ("word", "param"):
                if self.state == "word" and ch.isalpha():
                    self.word += ch
                    continue
                if ch.isdigit() or (ch == b"-" and self.state == "word"):
                    self.state = "param"
                    self.param += ch
                    continue
                self._end_word()
                if self.state == "bin":
                    if ch == b" ":
                        continue
                    self.binleft -= 1
                    if self.binleft == 0:
                        self.state = "text"
                    continue
                self.state = "text"
                if ch == b" ":
                    continue
            if ch == b"\\":
                self.state = "slash"
            elif ch == b"{":
                self.depth += 1
                self.started = True
            elif ch == b"}":
                self.depth -= 1
                if self.started and self.depth == 0:
                    self.closed = True
                    return i + 1
        return len(data)

    def _end_word(self):
        n = int(self.param) if self.param and self.param != b"-" else 0
        if self.word == b"bin" and n > 0:
            self.state = "bin"
            self.binleft = n


def decode_rtf_pieces(buf, off, max_piece=1 << 20):
    """Pieces up to the one in which the outer group closes. A last piece of only NUL, CR
    and LF after that is not written by the label editor."""
    scan = RtfScanner()
    pieces = []
    while not scan.closed:
        n, off = _take("<i", buf, off)
        if n < 0 or n > max_piece or off + n > len(buf):
            raise CodecError("bad RTF piece length %d" % n)
        piece = bytes(buf[off:off + n])
        off += n
        pieces.append(piece)
        scan.feed(piece)
        if n == 0 and not scan.closed:
            raise CodecError("empty RTF piece before the end of the RTF")
    return pieces, off


def encode_rtf_pieces(pieces):
    return b"".join(struct.pack("<i", len(x)) + x for x in pieces)


def encode_object(type_id, p, rect, generated=0, type_field=None, rtf_pieces=None, inner=None):
    """inner (type 6): dict(props, rect, generated, typeField, rtf_pieces)."""
    out = encode_body(p, rect, generated, type_id if type_field is None else type_field)
    if type_id == 5:
        out += encode_rtf_pieces(rtf_pieces or [])
    elif type_id == 6:
        out += encode_body(inner["props"], inner["rect"], inner["generated"], inner["typeField"])
        out += encode_rtf_pieces(inner["rtf_pieces"])
    return out


def decode_object(type_id, buf, off=0):
    body, off = decode_body(buf, off)
    if type_id == 5:
        body["rtf_pieces"], off = decode_rtf_pieces(buf, off)
    elif type_id == 6:
        inner, off = decode_body(buf, off)
        inner["rtf_pieces"], off = decode_rtf_pieces(buf, off)
        body["inner"] = inner
    return body, off


RECORD_TYPES = (3, 4, 5, 6, 7, 8, 10)


def encode_document(parts):
    """parts: four dicts {background: None or body dict, objects: [(type_id, obj dict)]}; an
    obj dict holds props, rect, generated, and for 5 rtf_pieces, for 6 inner; ids without a
    record take None. Extra key 'count' overrides the stored count."""
    out = bytearray()
    for part in parts:
        bg = part.get("background")
        out += struct.pack("<i", 1 if bg else 0)
        if bg:
            out += encode_body(bg["props"], bg["rect"], bg.get("generated", 0), bg.get("typeField", 8))
        objects = part.get("objects", [])
        out += struct.pack("<i", part.get("count", len(objects)))
        for type_id, o in objects:
            out += struct.pack("<i", type_id)
            if type_id in RECORD_TYPES:
                out += encode_object(type_id, o["props"], o["rect"], o.get("generated", 0), o.get("typeField"),
                                     o.get("rtf_pieces"), o.get("inner"))
    return bytes(out)


def decode_document(buf):
    """The four parts as encode_document takes them (typeField kept), and the bytes used."""
    off = 0
    parts = []
    for _ in range(4):
        has_bg, off = _take("<i", buf, off)
        bg = None
        if has_bg:
            bg, off = decode_body(buf, off)
        count, off = _take("<i", buf, off)
        if count > (len(buf) - off) // 4:
            raise CodecError("count %d past the end" % count)
        objects = []
        for _ in range(max(count, 0)):
            type_id, off = _take("<i", buf, off)
            if type_id in RECORD_TYPES:
                o, off = decode_object(type_id, buf, off)
            else:
                o = None
            objects.append((type_id, o))
        parts.append({"background": bg, "objects": objects})
    return parts, off
