#!/usr/bin/env python3
"""Adds text data to a DVD-Video folder's manager file (VIDEO_TS.IFO and its backup copy), as
discs that name their titles and chapters carry it:
    dvd_text_data.py <VIDEO_TS folder> one|two
one: one language unit; title 1's chapters are "Erstes Kapitel", "Zweites Kapitel" and
"..\\..\\x:y"; title 2 has the item text "Zweiter Titel" and chapters without text.
two: the same texts, but the block says it holds two language units."""
import os
import struct
import sys

SECTOR = 2048
TEXT = 0x30   # a text entry of the item or chapter before it


def text_block(units):
    # (kind, text); kind 1 disc, 2 item (title), 4 sub-item (chapter), above 5 a text entry
    entries = [(1, ""), (TEXT, "Testdisc"),
               (2, ""), (4, ""), (TEXT, "Erstes Kapitel"), (4, ""), (TEXT, "Zweites Kapitel"),
               (4, ""), (TEXT, "..\\..\\x:y"),
               (2, ""), (TEXT, "Zweiter Titel"), (4, ""), (4, ""), (4, "")]
    block = bytearray(236 + 4 * len(entries))
    block[15] = units
    block[0x14:0x16] = b"de"
    struct.pack_into(">H", block, 232, len(entries))
    strings = []
    for i, (kind, text) in enumerate(entries):
        block[236 + 4 * i] = kind
        if text:
            struct.pack_into(">H", block, 236 + 4 * i + 2, 1)
            strings.append(text.encode("cp1252"))
    block += b"\t".join(strings)
    struct.pack_into("<I", block, 16, len(block))
    block += b"\0" * (-len(block) % SECTOR)
    return bytes(block)


def patch(path, block):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    data += b"\0" * (-len(data) % SECTOR)
    sector = len(data) // SECTOR
    data += block
    added = len(block) // SECTOR
    struct.pack_into(">I", data, 0xD4, sector)
    # The manager's own last sector, and the set's (the backup copy follows the manager).
    last_ifo = struct.unpack_from(">I", data, 0x1C)[0]
    last_set = struct.unpack_from(">I", data, 0x0C)[0]
    struct.pack_into(">I", data, 0x1C, last_ifo + added)
    struct.pack_into(">I", data, 0x0C, last_set + 2 * added)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    folder, kind = sys.argv[1], sys.argv[2]
    block = text_block(1 if kind == "one" else 2)
    for name in ("VIDEO_TS.IFO", "VIDEO_TS.BUP"):
        patch(os.path.join(folder, name), block)


if __name__ == "__main__":
    main()
