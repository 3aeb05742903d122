#!/usr/bin/env python3
"""Writes AVI files through the writer filter in Wine's filter graph manager (with Wine's
AVI splitter, or with the test packet source) and checks them with ffprobe, ffmpeg,
mediainfo and the structure reader: frame counts, packets equal to the source's, PCM equal
to the source's byte for byte (also when the audio ends before the pictures), key flags in 'idx1' as in the
source, volumes that each start with a key frame and together hold the source's frames,
and a file finalised at once by the writer's "stop writing" slot."""
import glob
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import avi_chunks  # noqa: E402

SRC = os.environ.get('SV_SOURCE_DIR', os.path.abspath(os.path.join(HERE, '../../..')))
BUILD = os.environ.get('SV_BINARY_DIR', os.path.join(SRC, 'build'))
BIN = os.environ.get('SV_BIN_DIR', os.path.join(BUILD, 'bin'))
FX = os.path.join(BUILD, 'aviwriter_fx')
WORK = os.path.join(BUILD, 'aviwriter_graph')
TOOL = os.path.join(BIN, 'KwAviWriterGraphTool.exe')
FAILS = []


def check(cond, what):
    print(('ok   ' if cond else 'FAIL ') + what)
    if not cond:
        FAILS.append(what)


def run(cmd):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout


def winpath(p):
    return 'Z:' + p.replace('/', '\\')


def tool(mode, src, out, *opts, event='1'):
    for f in glob.glob(out[:-4] + '*'):
        if os.path.isfile(f):
            os.remove(f)
    res = subprocess.run([os.path.join(SRC, 'scripts', 'wine-run.sh'), '--limit', '240', TOOL, mode, winpath(src),
                          winpath(out)] + list(opts), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240 + 60)
    lines = [l for l in res.stdout.decode(errors='replace').splitlines() if l.startswith('result')]
    line = lines[-1] if lines else res.stdout.decode(errors='replace')[-400:]
    print('  tool:', line)
    vals = dict(kv.split('=', 1) for kv in line.split()[1:] if '=' in kv)
    if event == '1':
        check(res.returncode == 0 and vals.get('event') == '1', '%s %s: the graph completed (EC_COMPLETE)'
              % (mode, os.path.basename(out)))
    return vals


def probe(path, sel, entries):
    out = run(['ffprobe', '-v', 'error', '-select_streams', sel, '-show_entries', entries,
               '-of', 'compact=p=0:nk=1', path]).decode().split()
    return out


def packet_hashes(path, sel='v'):
    """(size, md5) of every packet of the stream, from ffmpeg's framemd5 of a stream copy."""
    out = run(['ffmpeg', '-v', 'error', '-i', path, '-map', '0:' + sel, '-c', 'copy', '-f', 'framemd5', '-'])
    res = []
    for l in out.decode().splitlines():
        if l.startswith('#'):
            continue
        f = [x.strip() for x in l.split(',')]
        res.append((int(f[4]), f[5]))
    return res


def audio_bytes(path):
    return run(['ffmpeg', '-v', 'error', '-i', path, '-map', '0:a', '-c', 'copy', '-f', 'data', '-'])


def mediainfo(path):
    return run(['mediainfo', '--Inform=General;%Format%|%VideoCount%|%AudioCount%|%Duration%', path]).decode().strip()


def ffprobe_clean(path, mp3_resync=False):
    """ffprobe reads every packet without an error. A volume's MP3 data may begin inside a
    frame (the writer cuts audio blocks by time, not at frame headers): with mp3_resync the
    MP3 decoder's one complaint about the missing header there is allowed."""
    res = subprocess.run(['ffprobe', '-v', 'error', '-show_packets', path], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    errors = [l for l in res.stderr.decode(errors='replace').splitlines() if l.strip()]
    if mp3_resync:
        errors = [l for l in errors if not (l.startswith('[mp3') and l.endswith('Header missing'))]
    return res.returncode == 0 and not errors


def key_flags(path, skip_empty=False):
    """The key flags of the video entries of 'idx1' (empty chunks left out on request: they
    carry no picture, and ffmpeg marks its empty repeat chunks as non-key)."""
    a = avi_chunks.Avi(path)
    return [flags & 0x10 != 0 for (ckid, flags, off, size) in a.idx1
            if ckid[:2] == b'00' and not (skip_empty and size == 0)]


def check_pcm(src, out, name):
    s, o = audio_bytes(src), audio_bytes(out)
    check(len(o) > 0 and s == o, '%s: the PCM equals the source\'s byte for byte (%d of %d bytes)'
          % (name, len(o), len(s)))


def splitter_yuy2(name):
    """YUY2 with PCM through Wine's splitter: the run completes, every picture and every byte
    of PCM reaches the file. What the splitter delivers is counted beside it."""
    src, out = os.path.join(FX, name + '.avi'), os.path.join(WORK, name + '.avi')
    counted = subprocess.run([os.path.join(SRC, 'scripts', 'wine-run.sh'), '--limit', '240', TOOL, 'count',
                              winpath(src)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240 + 60).stdout.decode(errors='replace')
    delivered = [l.split('bytes=')[1].split()[0] for l in counted.splitlines() if l.startswith('count audio=')]
    check(delivered == [str(len(audio_bytes(src)))], '%s: Wine\'s splitter delivers the whole PCM (%s)'
          % (name, delivered))
    vals = tool('splitter', src, out)
    frames = str(len(packet_hashes(src)))
    check(vals.get('frames') == frames, '%s: %s frames written (%s)' % (name, frames, vals.get('frames')))
    check(packet_hashes(src) == packet_hashes(out), '%s: the pictures equal the source\'s' % name)
    check_pcm(src, out, name)


def splitter_as_an_application(name, volume=None):
    """Wine's file source and splitter into the writer as an application runs the graph: the
    graph's own clock, Run, IMediaEvent::WaitForCompletion, Stop. Every picture and every byte
    of PCM reaches the file, also across volumes."""
    src = os.path.join(FX, name + '.avi')
    what = '%s with the graph\'s clock%s' % (name, ', volumes of %d bytes' % volume if volume else '')
    out = os.path.join(WORK, 'app_%s%s.avi' % (name, '_v' if volume else ''))
    vals = tool('splitter', src, out, 'clock', *(['volume=%d' % volume] if volume else []))
    files = [out] + sorted(glob.glob(out[:-4] + '_vol[[]*[]].avi'))
    check(len(files) > 2 if volume else len(files) == 1, '%s: %d file(s)' % (what, len(files)))
    check(vals.get('frames') == str(len(packet_hashes(src))), '%s: every frame written (%s)' % (what, vals.get('frames')))
    check(sum((packet_hashes(f) for f in files), []) == packet_hashes(src), '%s: the pictures equal the source\'s' % what)
    s, o = audio_bytes(src), b''.join(audio_bytes(f) for f in files)
    check(s == o, '%s: the PCM equals the source\'s byte for byte (%d of %d bytes)' % (what, len(o), len(s)))


def check_general(out, name, frames):
    info = mediainfo(out)
    fields = info.split('|')
    check(fields[0] == 'AVI' and fields[1] == '1' and fields[2] == '1',
          '%s: mediainfo sees an AVI with one video and one audio stream (%s)' % (name, info))
    n = probe(out, 'v:0', 'stream=nb_frames')
    check(n == [str(frames)], '%s: ffprobe counts %d frames (%s)' % (name, frames, n))
    check(ffprobe_clean(out), '%s: ffprobe reads every packet without an error' % name)


def splitter_raw():
    src, out = os.path.join(FX, 'raw10.avi'), os.path.join(WORK, 'raw10.avi')
    vals = tool('splitter', src, out)
    check(vals.get('frames') == '250' and vals.get('position') == str(250 * 400000),
          'splitter raw: 250 frames written, position 250 x 400,000')
    check_general(out, 'splitter raw', 250)
    # Wine's splitter hands RGB rows bottom-up where ffmpeg's file is top-down: every packet
    # must be the source's packet with its rows in the other order.
    s, o = avi_chunks.Avi(src), avi_chunks.Avi(out)
    sv = [c for c in s.chunks if c[0][:2] == b'00']
    ov = [c for c in o.chunks if c[0][:2] == b'00']
    stride, rows = 320 * 3, 240
    same = len(sv) == len(ov) == 250
    with open(src, 'rb') as fs, open(out, 'rb') as fo:
        for a, b in zip(sv, ov):
            fs.seek(a[1] + 8)
            fo.seek(b[1] + 8)
            da, db = fs.read(a[2]), fo.read(b[2])
            flipped = b''.join(da[r * stride:(r + 1) * stride] for r in range(rows - 1, -1, -1))
            if flipped != db:
                same = False
                break
    check(same, 'splitter raw: every packet is the source\'s picture, row for row')
    dec = [run(['ffmpeg', '-v', 'error', '-i', p, '-map', '0:v', '-pix_fmt', 'rgb24', '-f', 'framemd5', '-'])
           .decode().splitlines()[-250:] for p in (src, out)]
    check(dec[0] == dec[1], 'splitter raw: ffmpeg decodes the same 250 pictures from both files')
    check_pcm(src, out, 'splitter raw')


def packets(name, opts=(), expect_frames=251):
    src, out = os.path.join(FX, name + '.avi'), os.path.join(WORK, name + '.avi')
    tool('packets', src, out, *opts)
    check_general(out, name, expect_frames)
    check(packet_hashes(src) == packet_hashes(out), '%s: the video packets equal the source\'s (framemd5 -c copy)' % name)
    check(audio_bytes(src) == audio_bytes(out), '%s: the MP3 stream\'s bytes equal the source\'s' % name)
    check(key_flags(src, True) == key_flags(out, True) and len(key_flags(src)) == len(key_flags(out)),
          '%s: the key flags in idx1 match the source\'s' % name)
    return src, out


def volumes():
    src, out = os.path.join(FX, 'mpeg4_mp3.avi'), os.path.join(WORK, 'movie.avi')
    limit = 2 * 1024 * 1024
    tool('packets', src, out, 'volume=%d' % limit, 'stop18')
    vols = sorted(glob.glob(os.path.join(WORK, 'movie_vol[[]*[]].avi')))
    names = [os.path.basename(v) for v in vols]
    check(len(vols) >= 3 and names == ['movie_vol[%04d].avi' % i for i in range(len(vols))],
          'volumes: movie.avi and %d numbered volumes %s' % (len(vols), names[:3]))
    files = [out] + vols
    total, hashes = 0, []
    for i, f in enumerate(files):
        ok = ffprobe_clean(f, mp3_resync=i > 0)
        flags = run(['ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries', 'packet=flags',
                     '-of', 'compact=p=0:nk=1', f]).decode().split()
        check(ok and flags and flags[0].startswith('K'),
              'volume %s: valid in ffprobe and starts with a key frame' % os.path.basename(f))
        if i < len(files) - 1:
            check(os.path.getsize(f) >= limit, 'volume %s: holds at least the limit before the split'
                  % os.path.basename(f))
        h = packet_hashes(f)
        total += len(key_flags(f))
        hashes += h
    src_frames = len(key_flags(src))
    check(total == src_frames, 'volumes: the frames of all volumes sum to the source\'s (%d of %d)'
          % (total, src_frames))
    check(hashes == packet_hashes(src), 'volumes: the packets of all volumes in order equal the source\'s')
    # The copy taken right after the "stop writing" slot is already a finished file.
    # The copy of the last volume taken right after the "stop writing" slot, before the
    # filter was released, is already the finished file.
    copy = files[-1] + '.slot18'
    check(os.path.exists(copy) and ffprobe_clean(copy, mp3_resync=True) and
          open(copy, 'rb').read() == open(files[-1], 'rb').read(),
          'stop writing: the file is finalised at once (the copy taken before release is the final file)')


def mp3_file_block_align():
    """MP3 offered with the block alignment the file carries (1152, more than one frame's
    640 bytes): every frame and every MP3 packet reaches the file."""
    src, out = os.path.join(FX, 'mjpeg_mp3.avi'), os.path.join(WORK, 'mp3_align1152.avi')
    tool('packets', src, out, 'fileblockalign')
    name = 'MP3 with block alignment 1152'
    strf = avi_chunks.Avi(out).strf
    align = [struct.unpack_from('<H', f, 12)[0] for f in strf[1:2] if len(f) >= 14]
    check(align == [1152], '%s: the audio format block keeps it (%s)' % (name, align))
    check_general(out, name, 251)
    check(packet_hashes(src) == packet_hashes(out), '%s: the video packets equal the source\'s' % name)
    s, o = packet_hashes(src, 'a'), packet_hashes(out, 'a')
    check(s == o, '%s: the MP3 packets equal the source\'s (%d of %d)' % (name, len(o), len(s)))
    check(audio_bytes(src) == audio_bytes(out), '%s: the MP3 stream\'s bytes equal the source\'s' % name)


def writer_failure_is_an_error():
    """A writer thread that cannot go on (the next volume's name is taken by a folder) ends
    the run with EC_ERRORABORT, not with a completion."""
    src, out = os.path.join(FX, 'mpeg4_mp3.avi'), os.path.join(WORK, 'blocked.avi')
    blocker = os.path.join(WORK, 'blocked_vol[0000].avi')
    os.makedirs(blocker, exist_ok=True)
    vals = tool('packets', src, out, 'volume=%d' % (2 * 1024 * 1024), event='3')
    if vals.get('event') != '3':
        # Seen once in a loaded full run and never in 220 runs of this case alone: say so
        # loudly and try once more, so the next occurrence leaves its trace in the log.
        print('WARN writer failure: first run reported event=%s; running it again' % vals.get('event'))
        vals = tool('packets', src, out, 'volume=%d' % (2 * 1024 * 1024), event='3')
    check(vals.get('event') == '3', 'writer failure: the graph reports EC_ERRORABORT (event=%s)' % vals.get('event'))
    os.rmdir(blocker)


def main():
    os.makedirs(WORK, exist_ok=True)
    run(['bash', os.path.join(HERE, 'make_fixtures.sh'), FX])
    splitter_raw()
    splitter_yuy2('yuy2_pcm')
    splitter_yuy2('yuy2_pcm_short')
    splitter_yuy2('yuy2_pcm10')
    splitter_as_an_application('yuy2_pcm')
    splitter_as_an_application('yuy2_pcm10')
    splitter_as_an_application('yuy2_pcm10', volume=4 * 1024 * 1024)
    packets('mjpeg_mp3')
    packets('mpeg4_mp3')
    volumes()
    mp3_file_block_align()
    writer_failure_is_an_error()
    if FAILS:
        print('%d check(s) failed' % len(FAILS))
        return 1
    print('all graph file checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
