#!/usr/bin/env python3
"""Makes the cut-off and damaged files of the readers' test from tone.mp3, vbr.mp3 and tone.ogg
in the given folder (the same bytes every run):
  cut.mp3       the first 30 % of the variable-bitrate file (its Xing header names all of it)
  damaged.mp3   2000 bytes of the constant-bitrate file inverted
  random.mp3    64 KiB of random bytes
  holes.ogg     three audio pages in the middle with a byte changed (they fail their CRC)
  nosound.ogg   every audio page with a byte changed
  badrate.ogg   the identification header's rate set to 1515910 Hz, its page's CRC made good
Damaged headers, each of which leaves no valid audio stream in the file:
  hdr_*.ogg     tone.ogg with its first page failing its CRC, 0 or 255 channels or a rate of 0
                (the page's CRC made good), only its first page, "OggS" and garbage, a page
                header naming a segment table far larger than the file
  hdr_*.wav     a 1-s 16-bit stereo WAV with 0 or 65535 channels, 0 bits, a block align of 0, a
                rate of 0 or 0xFFFFFFFF Hz, a huge format chunk, an extensible format block whose
                extra size is huge, only the RIFF header, every header byte flipped
  othercoding.wav  a whole header of a coding nothing reads (format tag 0x7777)
  empty.wav     no bytes
  random.wav    4 KiB of random bytes"""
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
    damaged_ogg_headers(ogg, path, rng)
    damaged_wave_headers(path, rng)


def damaged_ogg_headers(ogg, path, rng):
    offset, header, body, _ = ogg_pages(ogg)[0]
    first = ogg[offset:offset + header + body]

    def with_id(at, fmt, value):
        # A field of the identification packet changed, the page's CRC made good.
        page = bytearray(first)
        struct.pack_into(fmt, page, header + at, value)
        struct.pack_into("<I", page, 22, 0)
        struct.pack_into("<I", page, 22, ogg_crc(bytes(page)))
        return bytes(page) + ogg[offset + header + body:]

    crc = bytearray(ogg)
    crc[offset + header + body // 2] ^= 0x01
    files = {
        "crc": bytes(crc),
        "chan0": with_id(11, "<B", 0),
        "chan255": with_id(11, "<B", 255),
        "rate0": with_id(12, "<I", 0),
        "firstpage": first,
        "garbage": b"OggS" + bytes(rng.getrandbits(8) for _ in range(4096)),
        # 255 segments of 255 bytes: a page of 65025 bytes in a file of a few thousand.
        "segments": first[:26] + bytes([255]) + bytes([255] * 255) + first[header:],
    }
    for name, data in files.items():
        open(path("hdr_%s.ogg" % name), "wb").write(data)


def wave_file(channels=2, rate=44100, bits=16, align=4, fmt_size=16, extra=b"", tag=1):
    frames = 44100
    samples = b"".join(struct.pack("<hh", v, v) for v in
                       (int(12000 * ((i * 1000 * 4 // 44100) % 4 - 1.5)) for i in range(frames)))
    fmt = struct.pack("<HHIIHH", tag, channels & 0xFFFF, rate & 0xFFFFFFFF, 44100 * 4, align, bits) + extra
    body = b"WAVE" + b"fmt " + struct.pack("<I", fmt_size) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def damaged_wave_headers(path, rng):
    good = wave_file()
    # An extensible block (PCM sub-format) whose extra size names far more than it holds.
    ext = struct.pack("<HHI", 0xFFFF, 16, 3) + bytes.fromhex("0100000000001000800000aa00389b71")
    files = {
        "ch0": wave_file(channels=0),
        "ch65535": wave_file(channels=65535),
        "bits0": wave_file(bits=0),
        "align0": wave_file(align=0),
        "rate0": wave_file(rate=0),
        "rateffff": wave_file(rate=0xFFFFFFFF),
        "fmtsize": wave_file(fmt_size=0xFFFFFFF0),
        "extsize": wave_file(fmt_size=40, extra=ext, tag=0xFFFE),
        "riffonly": good[:12],
        "flipped": bytes(b ^ 0xFF for b in good[:44]) + good[44:],
    }
    for name, data in files.items():
        open(path("hdr_%s.wav" % name), "wb").write(data)
    open(path("othercoding.wav"), "wb").write(wave_file(tag=0x7777))
    open(path("empty.wav"), "wb").close()
    open(path("random.wav"), "wb").write(bytes(rng.getrandbits(8) for _ in range(4096)))


if __name__ == "__main__":
    main(sys.argv[1])
