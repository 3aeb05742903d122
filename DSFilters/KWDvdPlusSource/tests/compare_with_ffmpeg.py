#!/usr/bin/env python3
"""Every stream the DVD source delivers, title by title, against ffmpeg's demultiplexing
of the same video object files: the bytes (without the stream headers the filter strips
or keeps) and the sample times (ffprobe's packet times minus the first VOBU start)."""
import json
import os
import shutil
import subprocess
import sys

from dvdsource_common import *

work = sys.argv[1]
lpcm_mode = len(sys.argv) > 2 and sys.argv[2] == 'lpcm'
fx = os.path.join(work, 'fixtures') if lpcm_mode else DVD_FIXTURES
if lpcm_mode:
    subprocess.run(['bash', os.path.join(HERE, 'make_lpcm_fixtures.sh'), fx], check=True)
    # 16-bit stereo, 24-bit stereo, 24-bit mono, 16-bit 6 channels, 24-bit 6 channels
    CASES = [('lpcm', t, t + 1, 1) for t in range(5)]
else:
    subprocess.run(['bash', os.path.join(HERE, 'make_dvd_fixtures.sh'), fx], check=True)
    # (folder, title, title set, VOB id) as the fixture script authors them.
    CASES = [('pal', 0, 1, 1), ('pal', 1, 1, 2), ('pal', 2, 1, 3),
             ('ntsc', 0, 1, 1), ('ntsc', 1, 2, 1), ('ntsc', 2, 2, 2), ('ntsc', 3, 3, 1)]
END_GUARD = 800000  # the final 80 ms of a selection are not delivered


def strip_per_sample(data, samples, n):
    out = bytearray()
    pos = 0
    for size, _ in samples:
        out += data[pos + n:pos + size]
        pos += size
    return bytes(out)


def check_stream(name, tag, ours, samples, vob, vobu, duration):
    sid = ff_id(tag)
    ids = [s.get('id') for s in json.loads(run(['ffprobe', '-v', 'error', '-show_entries', 'stream=id', '-of', 'json', vob]))['streams']]
    if sid not in ids:
        if ours:
            fail('%s stream %s: delivered, but not in the VOB' % (name, tag))
        return 0   # a named sub-picture stream without data in this title
    ref = ff_stream(vob, sid, os.path.join(work, 'ref.bin'))
    packets = ff_packets(vob, sid)
    v = int(tag, 16)
    if 0xA0 <= v <= 0xA7:
        # ffmpeg keeps the last three bytes of the LPCM header (we strip seven).
        refp = bytearray()
        pos = 0
        for _, size in packets:
            refp += ref[pos + 3:pos + size]
            pos += size
        ref = bytes(refp)
        packets = [(p, s - 3) for p, s in packets]
    if 0x20 <= v <= 0x3F:
        ours = strip_per_sample(ours, samples, 1)  # our sub-picture samples begin with the sub-stream id
    if not ref.startswith(ours):
        k = next((i for i in range(min(len(ours), len(ref))) if ours[i] != ref[i]), min(len(ours), len(ref)))
        fail('%s stream %s: bytes differ from ffmpeg at %d (ours %d, ffmpeg %d)' % (name, tag, k, len(ours), len(ref)))
    # Everything before the first packet past the end guard must be there (less one PES).
    limit = duration - END_GUARD
    need = 0
    for pts, size in packets:
        if pts is not None and to100ns(pts) - to100ns(vobu) > limit:
            break
        need += size
    if len(ours) < need - 2048:
        fail('%s stream %s: %d bytes, ffmpeg has %d before the final 80 ms' % (name, tag, len(ours), need))
    ref_times = {to100ns(p) - to100ns(vobu) for p, _ in packets if p is not None}
    timed = [t for _, t in samples if t is not None]
    if not timed:
        fail('%s stream %s: no timed samples' % (name, tag))
    bad = [t for t in timed if t not in ref_times]
    if bad:
        fail('%s stream %s: sample times not among ffprobe packet times: %s' % (name, tag, bad[:5]))
    return len(ours)


caps = {}
for folder in sorted({c[0] for c in CASES}):
    ifo = os.path.join(fx, folder, 'VIDEO_TS', 'VIDEO_TS.IFO')
    titles = [c[1] for c in CASES if c[0] == folder]
    sels = ['%d' % t for t in titles] + (['%d:lpcm' % t for t in titles] if lpcm_mode else [])
    for sel, v in capture_many(ifo, os.path.join(work, 'cap_' + folder), sels).items():
        caps[(folder, sel)] = v

for folder, title, vts, vob_id in CASES:
    vob_path = os.path.join(fx, folder, 'VIDEO_TS', 'VTS_%02d_1.VOB' % vts)
    vob = os.path.join(work, 'title.vob')
    vobu = extract(vob_path, vob_id, vob)
    got, duration = caps[(folder, '%d' % title)]
    name = '%s title %d' % (folder, title)
    if not got:
        fail(name + ': no streams captured')
    for tag, (data, samples) in got.items():
        n = check_stream(name, tag, data, samples, vob, vobu, duration)
        print('%s stream %s: %d bytes match ffmpeg' % (name, tag, n))
    if not lpcm_mode:
        continue
    # Through the LPCM decoder: ffmpeg's pcm_dvd decode reduced to 16 bits.
    dec, _ = caps[(folder, '%d:lpcm' % title)]
    data, samples = dec['pcm_a0']
    ref = ff_stream(vob, '0xa0', os.path.join(work, 'ref.pcm'), ('-f', 's16le', '-c:a', 'pcm_s16le'))
    if not data or not ref.startswith(data):
        k = next((i for i in range(min(len(data), len(ref))) if data[i] != ref[i]), min(len(data), len(ref)))
        fail('%s decoded: differs from ffmpeg at byte %d (ours %d, ffmpeg %d)' % (name, k, len(data), len(ref)))
    raw = got['a0'][0]
    packets = ff_packets(vob, '0xa0')
    limit = duration - END_GUARD
    keep = sum(1 for p, _ in packets if p is None or to100ns(p) - to100ns(vobu) <= limit)
    if len(data) < len(ref) * (keep - 1) // max(len(packets), 1):
        fail('%s decoded: %d bytes of %d' % (name, len(data), len(ref)))
    raw_times = [t for _, t in got['a0'][1] if t is not None]
    dec_times = [t for _, t in samples if t is not None]
    if dec_times != raw_times:
        fail('%s decoded: sample times differ from the LPCM stream\'s' % name)
    print('%s decoded: %d bytes match ffmpeg (%d LPCM bytes in)' % (name, len(data), len(raw)))
print('OK')
