#!/usr/bin/env python3
"""Writes AVI files with KwAviWriteTool (under Wine) and checks them with ffprobe, ffmpeg and
the structure reader: stream copies equal what was put in, ffprobe's packet positions match
'idx1', files past the RIFF limit carry AVIX parts with OpenDML indexes that seek right, and
volumes split at key frames decode to the source."""
import glob
import hashlib
import os
import random
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import avi_chunks  # noqa: E402

SRC = os.environ.get('SV_SOURCE_DIR', os.path.abspath(os.path.join(HERE, '../../..')))
BIN = os.environ.get('SV_BIN_DIR', os.path.join(SRC, 'build', 'bin'))
WORK = os.path.join(os.environ.get('SV_BINARY_DIR', os.path.join(SRC, 'build')), 'aviwriter_files')
TOOL = os.path.join(BIN, 'KwAviWriteTool.exe')
FAILS = []


def check(cond, what):
    print(('ok   ' if cond else 'FAIL ') + what)
    if not cond:
        FAILS.append(what)


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw).stdout


def winpath(p):
    return 'Z:' + p.replace('/', '\\')


def tool(*args):
    out = run([os.path.join(SRC, 'scripts', 'wine-run.sh'), TOOL] + list(args))
    line = [l for l in out.decode(errors='replace').splitlines() if l.startswith('result')]
    print('  tool:', line[-1] if line else out)
    return line[-1] if line else ''


def ffprobe_packets(path, sel):
    out = run(['ffprobe', '-v', 'error', '-select_streams', sel, '-show_entries',
               'packet=pos,size,flags', '-of', 'compact=p=0', path]).decode()
    res = []
    for l in out.split():
        kv = dict(x.split('=', 1) for x in l.split('|'))
        res.append((int(kv['pos']) if kv['pos'].isdigit() else None, int(kv['size']), kv['flags']))
    return res


def stream_bytes(path, sel):
    return run(['ffmpeg', '-v', 'error', '-i', path, '-map', '0:' + sel, '-c', 'copy', '-f', 'data', '-'])


def framemd5_hashes(path, sel, copy=True):
    cmd = ['ffmpeg', '-v', 'error', '-i', path, '-map', '0:' + sel]
    cmd += ['-c', 'copy'] if copy else []
    out = run(cmd + ['-f', 'framemd5', '-']).decode()
    return [l.split(',')[-1].strip() for l in out.splitlines() if l and not l.startswith('#')]


def ffprobe_ok(path):
    p = subprocess.run(['ffprobe', '-v', 'error', '-show_format', path], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    return p.returncode == 0 and not p.stderr.strip()


def mpeg1_format(rate, channels, bitrate, layer):
    # MPEG1WAVEFORMAT: WAVEFORMATEX (tag 0x50, cbSize 22) and the MPEG fields
    wfx = struct.pack('<HHIIHHH', 0x50, channels, rate, 0, 1, 0, 22)
    return wfx + struct.pack('<HIHHHHII', layer, bitrate, 1, 0, 1, 0, 0, 0)


def write_packets(path, video_fmt, audio_fmts, records):
    width, height, bits, compression, avg = video_fmt
    with open(path, 'wb') as f:
        f.write(b'KWPK' + struct.pack('<IiHIqI', width, height, bits, compression, avg, len(audio_fmts)))
        for mpeg, fmt in audio_fmts:
            f.write(struct.pack('<BI', mpeg, len(fmt)) + fmt)
        for stream, key, stop, data in records:
            f.write(struct.pack('<BBqI', stream, 1 if key else 0, stop, len(data)) + data)


def source_packets(src):
    """Chunks of a source AVI per stream, with the key flags of its idx1."""
    a = avi_chunks.Avi(src)
    keys = {}
    movi = a.movi_pos[0] + 8
    for ckid, flags, off, size in a.idx1:
        keys[movi + off] = bool(flags & 0x10)
    out = {}
    for ckid, pos, size in a.chunks:
        if ckid[2:] in (b'dc', b'db', b'wb'):
            out.setdefault(ckid[:2], []).append((avi_chunks.read_chunk(src, pos, size), keys.get(pos, False)))
    return a, out


def make_source(path, seconds, size, gop, quality, audio=True):
    cmd = ['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=%s:rate=25' % size]
    if audio:
        cmd += ['-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=44100',
                '-f', 'lavfi', '-i', 'sine=frequency=660:sample_rate=44100']
    cmd += ['-t', str(seconds), '-map', '0:v', '-c:v', 'mpeg4', '-vtag', 'XVID', '-g', str(gop), '-bf', '0',
            '-q:v', str(quality)]
    if audio:
        cmd += ['-map', '1:a', '-c:a:0', 'pcm_s16le', '-ac:a:0', '2',
                '-map', '2:a', '-c:a:1', 'mp2', '-b:a:1', '128k', '-ac:a:1', '2']
    run(cmd + [path])


def test_small():
    print('== small file: stream copies and idx1')
    src = os.path.join(WORK, 'src_small.avi')
    make_source(src, 3, '176x144', 12, 4)
    _, pk = source_packets(src)
    video, pcm, mp2 = pk[b'00'], pk[b'01'], pk[b'02']
    # Odd-sized video chunk: the last frame gets one byte more (padding must follow it).
    if len(video[-1][0]) % 2 == 0:
        video[-1] = (video[-1][0] + b'\0', video[-1][1])
    d = 400000
    recs = [(0, key, (i + 1) * d, data) for i, (data, key) in enumerate(video)]
    # PCM in deliveries of random whole-sample sizes, MP2 in deliveries of arbitrary sizes.
    rnd = random.Random(7)
    pcm_all = b''.join(c for c, _ in pcm)
    mp2_all = b''.join(c for c, _ in mp2)
    pos = 0
    while pos < len(pcm_all):
        n = rnd.randrange(1, 3000) * 4
        recs.append((1, True, 0, pcm_all[pos:pos + n]))
        pos += n
    pos = 0
    while pos < len(mp2_all):
        n = rnd.randrange(1, 2000)
        recs.append((2, True, 0, mp2_all[pos:pos + n]))
        pos += n
    pcm_fmt = struct.pack('<HHIIHHH', 1, 2, 44100, 44100 * 4, 4, 16, 0)
    pkt = os.path.join(WORK, 'small.kwpk')
    write_packets(pkt, (176, 144, 12, struct.unpack('<I', b'XVID')[0], d),
                  [(0, pcm_fmt), (1, mpeg1_format(44100, 2, 128000, 2))], recs)
    out = os.path.join(WORK, 'small.avi')
    tool('write', winpath(pkt), winpath(out))

    check(ffprobe_ok(out), 'small: ffprobe reads the file without errors')
    want = [hashlib.md5(v).hexdigest() for v, _ in video]
    check(framemd5_hashes(out, 'v') == want, 'small: framemd5 of the video copy equals the chunks put in')
    check(stream_bytes(out, 'a:0') == pcm_all, 'small: PCM stream copy equals every byte put in')
    check(stream_bytes(out, 'a:1') == mp2_all, 'small: MPEG audio stream copy equals every byte put in')

    a = avi_chunks.Avi(out)
    check([r[0] for r in a.riffs] == [b'AVI '], 'small: one RIFF part')
    check(a.junk_in_strl == [True, True, True] and a.indx == [None, None, None],
          'small: JUNK reserves, no indx, in every stream list')
    check(a.movi_pos[0] % 2048 == 0, "small: 'movi' begins on a multiple of 2048")
    data_chunks = [c for c in a.chunks if c[0][2:] in (b'dc', b'db', b'wb')]
    check(len(a.idx1) == len(data_chunks), 'small: idx1 lists every chunk')
    movi = a.movi_pos[0] + 8
    check(all(movi + e[2] == c[1] and e[0] == c[0] and e[3] == c[2] for e, c in zip(a.idx1, data_chunks)),
          'small: idx1 offsets, ids and sizes match the chunks')
    vkeys = [bool(e[1] & 0x10) for e in a.idx1 if e[0] == b'00dc']
    check(vkeys == [k for _, k in video], 'small: idx1 key flags follow the frames put in')
    check(a.strh[2]['dwRate'] == 16000 and a.strh[2]['dwScale'] == 1,
          'small: MPEG audio byte rate from the real bit rate (128 kbit/s = 16000 B/s)')
    check(a.strh[0]['fccHandler'] == b'DIVX' and a.strh[0]['dwLength'] == len(video),
          'small: video header (handler, length)')
    vpos = [p for p, _, _ in ffprobe_packets(out, 'v')]
    check(vpos == [movi + e[2] + 8 for e in a.idx1 if e[0] == b'00dc'],
          "small: ffprobe's video packet positions match idx1")
    for sel, ckid in (('a:0', b'01wb'),):
        pk = ffprobe_packets(out, sel)
        poss = set(p for p, _, _ in pk)
        ent = [e for e in a.idx1 if e[0] == ckid]
        check(all(movi + e[2] + 8 in poss for e in ent) and sum(s for _, s, _ in pk) == sum(e[3] for e in ent),
              "small: ffprobe's %s packets start at the idx1 positions and cover its sizes" % sel)
    odd = [c for c in a.chunks if c[2] % 2]
    check(len(odd) >= 1, 'small: an odd-sized chunk was written (and the walk stayed aligned)')


def test_opendml():
    print('== past the RIFF limit: AVIX, indx, ix00/ix01, seeking')
    out = os.path.join(WORK, 'big.avi')
    frames, w, h = 250, 160, 120
    tool('synth', winpath(out), str(w), str(h), str(frames), '--audio', '--riff-limit', str(2 * 1024 * 1024))
    verify_big(out, frames, w, h, 3)


def verify_big(out, frames, w, h, min_riffs):
    a = avi_chunks.Avi(out)
    forms = [r[0] for r in a.riffs]
    check(forms[0] == b'AVI ' and len(forms) >= min_riffs and all(f == b'AVIX' for f in forms[1:]),
          'big: RIFF AVI followed by AVIX parts (%d)' % len(forms))
    check(a.indx[0] is not None and a.indx[1] is not None, 'big: indx super index in both stream lists')
    ix00 = sum(len(x[1]) for x in a.ix.get(b'ix00', []))
    ix01 = sum(len(x[1]) for x in a.ix.get(b'ix01', []))
    check(ix00 == frames and ix01 == len(a.stream_chunks(b'01wb')), 'big: ix00/ix01 index every chunk')
    # the standard index entries point at the chunks' data
    by_pos = {c[1] + 8: c for c in a.chunks}
    good = all(base + off in by_pos and by_pos[base + off][2] == (size & 0x7FFFFFFF)
               for fcc in (b'ix00', b'ix01') for base, items, _, _ in a.ix.get(fcc, []) for off, size in items)
    check(good, 'big: every ix entry (base + offset) is a chunk of that size')
    first_end = a.riffs[0][1] + 8 + a.riffs[0][2]
    check(len(a.idx1) == len([c for c in a.chunks if c[1] < first_end and c[0][2:] in (b'dc', b'wb')]),
          'big: idx1 covers the first RIFF only')
    check(a.dmlh_frames == frames and a.strh[0]['dwLength'] == frames, 'big: dmlh and strh count every frame')
    check(ffprobe_ok(out), 'big: ffprobe reads the file without errors')
    n = run(['ffprobe', '-v', 'error', '-count_packets', '-select_streams', 'v', '-show_entries',
             'stream=nb_read_packets', '-of', 'csv=p=0', out]).decode().strip()
    check(n == str(frames), 'big: ffprobe counts every video packet (%s)' % n)
    audio = stream_bytes(out, 'a:0')
    want = bytes(((k ^ (k >> 8)) & 0xFF) for k in range(frames * 7680))
    check(audio == want, 'big: audio stream copy equals every byte put in')
    # seeking into a later RIFF returns the right frame
    vchunks = a.stream_chunks(b'00dc')
    part = min(2, len(a.riffs) - 1)
    k = next(i for i, c in enumerate(vchunks) if c[1] > a.riffs[part][1])
    k = min(k + 3, frames - 1)
    raw = run(['ffmpeg', '-v', 'error', '-ss', '%.3f' % (k * 0.04), '-i', out, '-map', '0:v', '-frames:v', '1',
               '-c', 'copy', '-f', 'rawvideo', '-'])
    got = struct.unpack('<I', raw[:4])[0] if len(raw) >= 4 else None
    check(got == k and len(raw) == w * h * 2, 'big: seeking to frame %d in RIFF part %d returns it (got %s)' % (k, part + 1, got))
    if shutil.which('mediainfo'):
        mi = run(['mediainfo', out]).decode()
        check('OpenDML' in mi, 'big: mediainfo reports OpenDML')


def test_volumes():
    print('== volumes at a small limit')
    src = os.path.join(WORK, 'src_vol.avi')
    make_source(src, 8, '320x240', 25, 2)
    _, pk = source_packets(src)
    video, pcm = pk[b'00'], pk[b'01']
    d = 400000
    recs = [(0, key, (i + 1) * d, data) for i, (data, key) in enumerate(video)]
    pcm_all = b''.join(c for c, _ in pcm)
    recs += [(1, True, 0, pcm_all[i:i + 17640]) for i in range(0, len(pcm_all), 17640)]
    pcm_fmt = struct.pack('<HHIIHHH', 1, 2, 44100, 44100 * 4, 4, 16, 0)
    pkt = os.path.join(WORK, 'vol.kwpk')
    write_packets(pkt, (320, 240, 12, struct.unpack('<I', b'XVID')[0], d), [(0, pcm_fmt)], recs)
    out = os.path.join(WORK, 'movie.avi')
    tool('write', winpath(pkt), winpath(out), '--volume', str(0x100000))
    vols = [out] + sorted(glob.glob(os.path.join(WORK, 'movie_vol[[]*].avi')))
    check(len(vols) >= 3, 'volumes: %d files (movie.avi, movie_vol[0000].avi ...)' % len(vols))
    ok = all(ffprobe_ok(v) for v in vols)
    check(ok, 'volumes: every volume reads in ffprobe without errors')
    firsts = [ffprobe_packets(v, 'v')[0][2].startswith('K') for v in vols]
    check(all(firsts), 'volumes: every volume starts with a key frame')
    sizes = [os.path.getsize(v) for v in vols]
    check(all(s >= 0x100000 for s in sizes[:-1]), 'volumes: every volume but the last reached the limit')
    joined = []
    for v in vols:
        joined += framemd5_hashes(v, 'v', copy=False)
    check(joined == framemd5_hashes(src, 'v', copy=False),
          'volumes: decoded frames of all volumes joined equal the source (%d)' % len(joined))
    check(b''.join(stream_bytes(v, 'a:0') for v in vols) == pcm_all,
          'volumes: audio of all volumes joined equals the audio put in')


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    if len(sys.argv) > 1 and sys.argv[1] == 'big':
        # by hand: the real RIFF limit, e.g. check_files.py big /path/out.avi 3200
        out = os.path.abspath(sys.argv[2])
        frames = int(sys.argv[3])
        tool('synth', winpath(out), '720', '576', str(frames), '--audio')
        verify_big(out, frames, 720, 576, 2)
    else:
        test_small()
        test_opendml()
        test_volumes()
        shutil.rmtree(WORK, ignore_errors=True)
    if FAILS:
        print('FAILED:', *FAILS, sep='\n  ')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
