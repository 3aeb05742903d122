#!/usr/bin/env python3
"""Writes Windows Media files through the writer filter in Wine's filter graph manager
(output modes 2, 3 and 4, the run time the resolver picks under Wine) and checks them with
ffprobe, ffmpeg and mediainfo: codecs, pictures (PSNR or framemd5) and audio bytes equal to
the source's, the first video time, seeking through the index, volumes, and the system run
time refused cleanly under Wine."""
import glob
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.environ.get('SV_SOURCE_DIR', os.path.abspath(os.path.join(HERE, '../../..')))
BUILD = os.environ.get('SV_BINARY_DIR', os.path.join(SRC, 'build'))
BIN = os.environ.get('SV_BIN_DIR', os.path.join(BUILD, 'bin'))
FX = os.path.join(BUILD, 'aviwriter_fx')
WORK = os.path.join(BUILD, 'wmwriter_graph')
TOOL = os.path.join(BIN, 'KwWmWriterGraphTool.exe')
FAILS = []


def check(cond, what):
    print(('ok   ' if cond else 'FAIL ') + what)
    if not cond:
        FAILS.append(what)


def run(cmd):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout


def winpath(p):
    return 'Z:' + p.replace('/', '\\')


def tool(mode, how, src, out, *opts, env=None):
    stem = os.path.splitext(out)[0]
    for f in glob.glob(glob.escape(stem) + '*'):
        if os.path.splitext(f)[1] != '.avi':
            os.remove(f)
    e = dict(os.environ)
    e.update(env or {})
    source = src if how == 'synthetic' else winpath(src)
    res = subprocess.run([os.path.join(SRC, 'scripts', 'wine-run.sh'), '--limit', '240', TOOL, str(mode), how,
                          source, winpath(out)] + list(opts), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         timeout=240 + 60, env=e)
    text = res.stdout.decode(errors='replace')
    lines = [l for l in text.splitlines() if l.startswith('result')]
    line = lines[-1] if lines else text[-400:]
    print('  tool:', line)
    return res.returncode, dict(kv.split('=', 1) for kv in line.split()[1:] if '=' in kv)


def probe(path, sel, entries):
    return run(['ffprobe', '-v', 'error', '-select_streams', sel, '-show_entries', entries,
                '-of', 'compact=p=0:nk=1', path]).decode().split()


def clean(path):
    res = subprocess.run(['ffprobe', '-v', 'error', '-show_packets', path], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    return res.returncode == 0 and not res.stderr.strip()


def decoded_md5s(path):
    out = run(['ffmpeg', '-v', 'error', '-i', path, '-map', '0:v', '-f', 'framemd5', '-'])
    return [l.split(',')[-1].strip() for l in out.decode().splitlines() if not l.startswith('#')]


def packet_md5s(path):
    out = run(['ffmpeg', '-v', 'error', '-i', path, '-map', '0:v', '-c', 'copy', '-f', 'framemd5', '-'])
    return [l.split(',')[-1].strip() for l in out.decode().splitlines() if not l.startswith('#')]


def audio_bytes(path):
    return run(['ffmpeg', '-v', 'error', '-i', path, '-map', '0:a', '-c', 'copy', '-f', 'data', '-'])


def mode4_raw():
    src, out = os.path.join(FX, 'raw10.avi'), os.path.join(WORK, 'raw10.wmv')
    rc, vals = tool(4, 'splitter', src, out)
    check(rc == 0 and vals.get('event') == '1' and vals.get('frames') == '250',
          'mode 4: the graph completed with the stand-in run time (250 frames)')
    codecs = probe(out, 'v:0', 'stream=codec_name') + probe(out, 'a:0', 'stream=codec_name')
    check(codecs == ['mjpeg', 'pcm_s16le'], 'mode 4: ffprobe shows mjpeg + pcm_s16le (%s)' % codecs)
    check(clean(out), 'mode 4: ffprobe reads every packet without an error')
    p = psnr(out, src)
    check(p >= 35.0, 'mode 4: the pictures have a PSNR of at least 35 dB against the source (%.1f)' % p)
    check(len(decoded_md5s(out)) == 250, 'mode 4: ffmpeg decodes 250 pictures')
    check(audio_bytes(out) == audio_bytes(src), 'mode 4: the audio samples equal the source\'s')
    info = run(['mediainfo', '--Inform=General;%Format%|%VideoCount%|%AudioCount%', out]).decode().strip()
    check(info == 'Windows Media|1|1', 'mode 4: mediainfo reads a Windows Media file with one video and one audio stream (%s)' % info)
    seek = run(['ffprobe', '-v', 'error', '-read_intervals', '5%+#1', '-select_streams', 'v', '-show_entries',
                'packet=pts_time,flags', '-of', 'compact=p=0:nk=1', out]).decode().split()
    ok = bool(seek) and seek[0].split('|')[1].startswith('K') and 4.0 <= float(seek[0].split('|')[0]) <= 5.05
    check(ok, 'mode 4: a seek to 5 s lands on a key frame near 5 s through the index (%s)' % seek[:1])


def psnr(a, b):
    res = subprocess.run(['ffmpeg', '-i', a, '-i', b, '-lavfi',
                          '[0:v]setpts=PTS-STARTPTS[a];[1:v]setpts=PTS-STARTPTS[b];[a][b]psnr', '-f', 'null', '-'],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    m = re.findall(r'PSNR .*average:([0-9.inf]+)', res.stdout.decode(errors='replace'))
    return float(m[-1]) if m else 0.0


def mode4_yuy2():
    """YUY2 input (the packet source's made-up video): the Motion JPEG pictures match the
    same video written uncompressed by the AVI mode."""
    ref, out = os.path.join(WORK, 'syn.avi'), os.path.join(WORK, 'syn.wmv')
    for f in (ref, out):
        if os.path.exists(f):
            os.remove(f)
    res = subprocess.run([os.path.join(SRC, 'scripts', 'wine-run.sh'), '--limit', '240',
                          os.path.join(BIN, 'KwAviWriterGraphTool.exe'), 'synthetic', '320x240x50', winpath(ref)],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240 + 60)
    rc, vals = tool(4, 'synthetic', '320x240x50', out)
    check(res.returncode == 0 and rc == 0 and vals.get('frames') == '50', 'mode 4 YUY2: both graphs completed')
    p = psnr(out, ref)
    check(probe(out, 'v:0', 'stream=codec_name') == ['mjpeg'] and len(decoded_md5s(out)) == 50 and p >= 35.0,
          'mode 4 YUY2: 50 Motion JPEG pictures with a PSNR of at least 35 dB against the uncompressed ones (%.1f)' % p)


def mode2_raw():
    """Mode 2: the video is encoded from the connection's type; PCM audio (no tag 0x45) goes
    to the input as the profile defines it."""
    src, out = os.path.join(FX, 'raw10.avi'), os.path.join(WORK, 'raw10_mode2.asf')
    rc, vals = tool(2, 'splitter', src, out)
    check(rc == 0 and vals.get('event') == '1', 'mode 2: the graph completed')
    codecs = probe(out, 'v:0', 'stream=codec_name') + probe(out, 'a:0', 'stream=codec_name')
    check(codecs == ['mjpeg', 'pcm_s16le'] and len(decoded_md5s(out)) == 250,
          'mode 2: mjpeg (250 pictures) + pcm_s16le (%s)' % codecs)
    check(audio_bytes(out) == audio_bytes(src), 'mode 2: the audio samples equal the source\'s')


def mode3_mpeg4():
    src, out = os.path.join(FX, 'mpeg4_mp3.avi'), os.path.join(WORK, 'mpeg4.asf')
    rc, vals = tool(3, 'packets', src, out)
    check(rc == 0 and vals.get('event') == '1', 'mode 3 MPEG-4: the graph completed')
    codec = probe(out, 'v:0', 'stream=codec_name,extradata_size')
    check(codec and codec[0].split('|')[0] == 'mpeg4' and int(codec[0].split('|')[1]) > 0,
          'mode 3 MPEG-4: ffprobe reads mpeg4 with codec data (%s)' % codec)
    check(clean(out), 'mode 3 MPEG-4: ffprobe reads every packet without an error')
    s, o = decoded_md5s(src), decoded_md5s(out)
    check(len(o) == len(s) and s == o, 'mode 3 MPEG-4: the decoded pictures equal the source\'s (framemd5, %d of %d)'
          % (len(o), len(s)))
    first = probe(out, 'v:0', 'packet=pts_time')[:1]
    check(first == ['0.040000'], 'mode 3 MPEG-4: the first video time is one frame duration (%s)' % first)
    check(audio_bytes(out) == audio_bytes(src), 'mode 3 MPEG-4: the MP3 stream\'s bytes equal the source\'s')


def mode3_mjpeg():
    src, out = os.path.join(FX, 'mjpeg_mp3.avi'), os.path.join(WORK, 'mjpeg.asf')
    rc, vals = tool(3, 'packets', src, out, 'video=MJPG')
    check(rc == 0 and vals.get('event') == '1', 'mode 3 Motion JPEG: the graph completed')
    s = [h for h in packet_md5s(src)]
    o = packet_md5s(out)
    empty = 'd41d8cd98f00b204e9800998ecf8427e'
    s = [h for h in s if h != empty]
    check(o == s, 'mode 3 Motion JPEG: every frame is written unchanged (%d of %d)' % (len(o), len(s)))


def volumes():
    src, out = os.path.join(FX, 'raw10.avi'), os.path.join(WORK, 'movie.wmv')
    limit = 1024 * 1024
    rc, vals = tool(4, 'splitter', src, out, 'volume=%d' % limit)
    check(rc == 0 and vals.get('event') == '1', 'volumes: the graph completed')
    vols = sorted(glob.glob(os.path.join(WORK, 'movie_vol[[]*[]].wmv')))
    names = [os.path.basename(v) for v in vols]
    check(len(vols) >= 3 and names == ['movie_vol[%04d].wmv' % i for i in range(len(vols))],
          'volumes: movie.wmv and %d numbered volumes %s' % (len(vols), names[:3]))
    total = 0
    for f in [out] + vols:
        flags = probe(f, 'v:0', 'packet=flags')
        check(clean(f) and flags and flags[0].startswith('K') and
              probe(f, 'v:0', 'stream=codec_name') == ['mjpeg'],
              'volume %s: a valid ASF starting with a key frame' % os.path.basename(f))
        total += len(flags)
    check(total == 250, 'volumes: the frames of all volumes sum to the source\'s (%d of 250)' % total)
    leftovers = glob.glob(os.path.join(WORK, '*.~wm'))
    check(not leftovers, 'volumes: no temporary file is left (%s)' % leftovers)


def system_runtime():
    src, out = os.path.join(FX, 'raw10.avi'), os.path.join(WORK, 'system.wmv')
    rc, vals = tool(4, 'splitter', src, out, env={'SONVIX_WMF': 'system'})
    check(rc == 1 and vals.get('error') == '0x80004001' and vals.get('stage') == 'profile',
          'SONVIX_WMF=system under Wine: ResetProfile fails with Wine\'s E_NOTIMPL, and the program ends cleanly')


def main():
    os.makedirs(WORK, exist_ok=True)
    run(['bash', os.path.join(HERE, 'make_fixtures.sh'), FX])
    mode4_raw()
    mode4_yuy2()
    mode2_raw()
    mode3_mpeg4()
    mode3_mjpeg()
    volumes()
    system_runtime()
    if FAILS:
        print('%d check(s) failed' % len(FAILS))
        return 1
    print('all Windows Media file checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
