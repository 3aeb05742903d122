#!/usr/bin/env python3
"""Makes the cut-off and damaged files of the readers' test from tone.mp3, vbr.mp3 and tone.ogg
in the given folder (the same bytes every run):
  cut.mp3       the first 30 % of the variable-bitrate file (its Xing header names all of it)
  damaged.mp3   2000 bytes of the constant-bitrate file inverted
  random.mp3    64 KiB of random bytes
  holes.ogg     three audio pages in the middle with a byte changed (they fail their CRC)
  nosound.ogg   every audio page with a byte changed
  badrate.ogg   the identification header's rate set to 1515910 Hz, its page's CRC made good"""
import os
import random
import struct
import sys


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def ogg_pages(data):
    """(offset, header length, body length, granule) of each page."""
    pages, at = [], 0
    while at + 27 <= len(data) and data[at:at + 4] == b"OggS":
        segments = data[at + 26]
        lacing = data[at + 27:at + 27 + segments]
        header = 27 + segments
        pages.append((at, header, sum(lacing), struct.unpack_from("<q", data, at + 6)[0]))
        at += header + sum(lacing)
    return pages


def main(folder):
    path = lambda name: os.path.join(folder, name)
    rng = random.Random(77)
    tone = bytearray(open(path("tone.mp3"), "rb").read())
    for i in rng.sample(range(1000, len(tone)), 2000):
        tone[i] ^= 0xFF
    open(path("damaged.mp3"), "wb").write(tone)
    vbr = open(path("vbr.mp3"), "rb").read()
    open(path("cut.mp3"), "wb").write(vbr[:len(vbr) * 3 // 10])
    open(path("random.mp3"), "wb").write(bytes(rng.getrandbits(8) for _ in range(65536)))

    ogg = open(path("tone.ogg"), "rb").read()
    audio = [p for p in ogg_pages(ogg) if p[3] > 0]
    for name, chosen in (("holes.ogg", audio[len(audio) // 2:len(audio) // 2 + 3]), ("nosound.ogg", audio)):
        data = bytearray(ogg)
        for offset, header, body, _ in chosen:
            data[offset + header + body // 2] ^= 0x55
        open(path(name), "wb").write(data)
    data = bytearray(ogg)
    offset, header, body, _ = ogg_pages(ogg)[0]
    # Identification packet: 0x01 "vorbis", version (4), channels (1), rate (4).
    struct.pack_into("<I", data, offset + header + 12, 1515910)
    struct.pack_into("<I", data, offset + 22, 0)
    struct.pack_into("<I", data, offset + 22, ogg_crc(bytes(data[offset:offset + header + body])))
    open(path("badrate.ogg"), "wb").write(data)


if __name__ == "__main__":
    main(sys.argv[1])
