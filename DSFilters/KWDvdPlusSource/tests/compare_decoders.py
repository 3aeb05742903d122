#!/usr/bin/env python3
"""Our AC-3 and MPEG video decoder modules in Wine's filter graph behind the DVD source,
against ffmpeg's decodes of the same video object files: tone, sample count and SNR of the
audio (stereo, 5.1 in WAVE order, downmixes, a refused rate), per-frame PSNR of the video
(PAL and NTSC), the sub-picture box in place and gone, and a seek to 2.0 s on both."""
import concurrent.futures
import math
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from dvdsource_common import BIN, DVD_FIXTURES, WINE_RUN, extract, ff_packets, fail, run, to100ns, winpath  # noqa: E402

work = os.path.abspath(sys.argv[1])
# "screen": only the VMR-7 check, which reads the screen; it runs as a test of its own holding
# the desktop, after the decoding checks left their PAL decode in the work folder.
SCREEN_ONLY = len(sys.argv) > 2 and sys.argv[2] == 'screen'
os.makedirs(work, exist_ok=True)
fx = DVD_FIXTURES
subprocess.run(['bash', os.path.join(HERE, 'make_dvd_fixtures.sh'), fx], check=True)


# The captures are separate programs that only read the fixtures: they run a few at a time
# (started below), and each check takes its capture's result when it needs it.
_pool = concurrent.futures.ThreadPoolExecutor(max_workers=4)
_started = {}


def start_capture(folder, title, out, *opts):
    _started[(folder, title, out) + opts] = _pool.submit(run_capture, folder, title, out, *opts)


def capture(folder, title, out, *opts):
    started = _started.pop((folder, title, out) + opts, None)
    return started.result() if started else run_capture(folder, title, out, *opts)


def run_capture(folder, title, out, *opts):
    ifo = os.path.join(fx, folder, 'VIDEO_TS', 'VIDEO_TS.IFO')
    # The bound only catches a hang: wine-run ends the program at its limit with its hang report.
    r = subprocess.run([WINE_RUN, '--limit', '900', os.path.join(BIN, 'DvdDecodeCapture.exe'), winpath(ifo), winpath(out),
                        'title=%d' % title] + list(opts), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True, timeout=900 + 60)
    info = {}
    for line in r.stdout.splitlines():
        w = line.split()
        if not w:
            continue
        if w[0] == 'format':
            info.update(tag=int(w[2]), channels=int(w[4]), rate=int(w[6]), mask=int(w[10], 16))
        elif w[0] == 'connect':
            info['connect'] = int(w[2], 16)
        elif w[0] == 'duration':
            info['duration'] = int(w[1])
        elif w[0] == 'first':
            info['first'] = (w[2], w[3])
        elif w[0] == 'video':
            info['size'] = w[1]
        elif w[0] == 'result':
            info['code'] = int(w[2])
    if 'connect' not in info and (r.returncode != 0 or info.get('code') != 1):
        fail('capture %s title %d %s failed:\n%s' % (folder, title, ' '.join(opts), r.stdout[-3000:]))
    times = []
    if os.path.exists(out + '.txt'):
        for line in open(out + '.txt'):
            n, t = line.split()
            times.append((int(n), None if t == '-' else int(t)))
    return info, times


def title_vob(folder, vts, vob_id):
    path = os.path.join(work, '%s_%d_%d.vob' % (folder, vts, vob_id))
    vobu = extract(os.path.join(fx, folder, 'VIDEO_TS', 'VTS_%02d_1.VOB' % vts), vob_id, path)
    return path, vobu


def ff_audio(vob, channels):
    raw = run(['ffmpeg', '-nostdin', '-v', 'error', '-i', vob, '-map', '0:i:0x80', '-ac', str(channels),
               '-f', 's16le', '-'])
    return np.frombuffer(raw, dtype='<i2').reshape(-1, channels).astype(np.float64)


def tone(x, rate):
    spec = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    k = int(np.argmax(spec[1:])) + 1
    # parabolic interpolation around the peak
    a, b, c = spec[k - 1], spec[k], spec[k + 1]
    return (k + 0.5 * (a - c) / (a - 2 * b + c)) * rate / len(x)


def snr(ours, ref):
    noise = np.sum((ours - ref) ** 2)
    return 99.0 if noise == 0 else 10 * math.log10(np.sum(ref ** 2) / noise)


def check_audio(name, folder, title, vts, vob_id, channels, seek=None):
    out = os.path.join(work, name + '.pcm')
    opts = ['audio'] + (['seek=%g' % seek] if seek is not None else [])
    info, times = capture(folder, title, out, *opts)
    if info['channels'] != channels or info['rate'] != 48000:
        fail('%s: %d channels at %d Hz' % (name, info['channels'], info['rate']))
    ours = np.frombuffer(open(out, 'rb').read(), dtype='<i2').reshape(-1, channels).astype(np.float64)
    vob, vobu = title_vob(folder, vts, vob_id)
    ref = ff_audio(vob, channels)
    first_pts = next(p for p, _ in ff_packets(vob, '0x80') if p is not None)
    t0 = times[0][1]
    if t0 is None or t0 < 0:
        fail('%s: first sample time %s' % (name, t0))
    base = 0 if seek is None else int(seek * 10000000)
    # ffmpeg's first sample is the first frame's presentation time.
    offset = round((t0 + base - (to100ns(first_pts) - to100ns(vobu))) * 48000 / 1e7)
    if offset < 0:
        fail('%s: output begins before the stream (%d samples)' % (name, offset))
    ref_part = ref[offset:offset + len(ours)]
    n = min(len(ours), len(ref_part))
    if n < 48000:
        fail('%s: only %d samples' % (name, n))
    expect = round((info['duration'] - base) * 48000 / 1e7) - round(t0 * 48000 / 1e7)
    if abs(len(ours) - expect) > 1536 + 1536:
        fail('%s: %d samples, ffmpeg has %d up to the end of the delivered selection' % (name, len(ours), expect))
    # After a seek the source hands over no audio from before the position, so the decoder
    # starts cold there: its first frame lacks the previous one to overlap with and cannot
    # equal ffmpeg's decode of the whole stream. The comparison starts one frame later.
    first = 1536 if seek is not None else 0
    res = []
    for c in range(channels):
        r, o = ref_part[first:n, c], ours[first:n, c]
        if np.sqrt(np.mean(r ** 2)) < 30:
            if np.sqrt(np.mean(o ** 2)) > 30:
                fail('%s channel %d: sound where ffmpeg has silence (channel order)' % (name, c))
            res.append('-')
            continue
        s = snr(o, r)
        if s < 30:
            fail('%s channel %d: SNR %.1f dB' % (name, c, s))
        res.append('%.1f' % s)
    loud = max(range(channels), key=lambda c: np.mean(ours[:n, c] ** 2))
    f = tone(ours[:n, loud], 48000)
    print('%s: %d ch, mask 0x%x, %d samples (ffmpeg %d), %.1f Hz, SNR %s, first at %d' %
          (name, channels, info['mask'], len(ours), expect, f, ' '.join(res), t0))
    return info, ours, f


# VMR-7 under Xvfb takes the first offered type (YUY2, VIDEOINFOHEADER2) directly; the last
# picture of a title stays in its window. Wine's renderer turns YUY2 into RGB as full-range
# video, so ffmpeg's reference frame is converted the same way; colour-bar edges differ by
# each side's chroma interpolation, hence the percentile.
def vmr_screen_check():
    out = os.path.join(work, 'vmr.rgb')
    r = subprocess.run([WINE_RUN, '--limit', '240', os.path.join(BIN, 'DvdDecodeCapture.exe'),
                        winpath(os.path.join(fx, 'pal', 'VIDEO_TS', 'VIDEO_TS.IFO')), winpath(out), 'title=0', 'video',
                        'vmr'], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240 + 60)
    if 'vmr connect 0x00000000 YUY2 VIH2' not in r.stdout or 'window 720x576' not in r.stdout:
        fail('VMR-7 did not take YUY2/VIDEOINFOHEADER2 at 720x576:\n' + r.stdout[-2000:])
    shot = np.frombuffer(open(out, 'rb').read(), dtype=np.uint8).reshape(576, 720, 3)[:, :, ::-1]
    vob, _ = title_vob('pal', 1, 1)
    raw = run(['ffmpeg', '-nostdin', '-v', 'error', '-i', vob, '-map', '0:v', '-vf', 'scale=in_range=full:out_range=full',
               '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'])
    ref = np.frombuffer(raw, dtype=np.uint8).reshape(-1, 576, 720, 3)
    last = len(np.frombuffer(open(os.path.join(work, 'mpv_pal.rgb'), 'rb').read(), dtype=np.uint8)) // (720 * 576 * 3) - 1
    d = np.abs(shot.astype(int) - ref[last].astype(int))
    if np.percentile(d, 99) > 12 or d.mean() > 3:
        fail('VMR-7 screen: differs from ffmpeg frame %d (99th percentile %d, mean %.1f)' % (last, np.percentile(d, 99), d.mean()))
    print('VMR-7 screen vs ffmpeg frame %d: 99%% within %d, mean %.2f' % (last, np.percentile(d, 99), d.mean()))


if SCREEN_ONLY:
    vmr_screen_check()
    print('OK')
    sys.exit(0)

def in_work(name):
    return os.path.join(work, name)


for args in (('pal', 1, in_work('ac3_pal_stereo.pcm'), 'audio'),
             ('ntsc', 1, in_work('ac3_ntsc_51.pcm'), 'audio'),
             ('ntsc', 1, in_work('ac3_down2.pcm'), 'audio', 'type=2'),
             ('ntsc', 1, in_work('ac3_down1.pcm'), 'audio', 'type=1'),
             ('ntsc', 1, in_work('ac3_441.pcm'), 'audio', 'type=44100'),
             ('pal', 1, in_work('ac3_pal_seek.pcm'), 'audio', 'seek=2'),
             ('pal', 0, in_work('mpv_pal.rgb'), 'video'),
             ('ntsc', 1, in_work('mpv_ntsc.rgb'), 'video'),
             ('pal', 1, in_work('mpv_pal_seek.rgb'), 'video', 'seek=2'),
             ('pal', 1, in_work('mpv_spu_spu.rgb'), 'video', 'spu'),
             ('pal', 1, in_work('mpv_spu_unspu.rgb'), 'video', 'unspu')):
    start_capture(*args)

# ---- audio ------------------------------------------------------------------------------
info, pal, f = check_audio('ac3_pal_stereo', 'pal', 1, 1, 2, 2)
if abs(f - 660) > 2 or info['tag'] != 1:
    fail('PAL AC-3: %.1f Hz, format tag %d' % (f, info['tag']))
info, ntsc, f = check_audio('ac3_ntsc_51', 'ntsc', 1, 2, 1, 6)
if info['tag'] != 0xFFFE or info['mask'] != 0x3F or abs(f - 550) > 2:
    fail('NTSC AC-3 5.1: tag 0x%x mask 0x%x %.1f Hz' % (info['tag'], info['mask'], f))
for ch in (2, 1):
    out = os.path.join(work, 'ac3_down%d.pcm' % ch)
    info, _ = capture('ntsc', 1, out, 'audio', 'type=%d' % ch)
    if info.get('connect') != 0 or info['channels'] != ch:
        fail('NTSC AC-3 as %d channels: %s' % (ch, info))
    x = np.frombuffer(open(out, 'rb').read(), dtype='<i2').reshape(-1, ch).astype(np.float64)
    f = tone(x[:, 0], 48000)
    if abs(f - 550) > 2 or np.sqrt(np.mean(x ** 2)) < 300 or (ch == 2 and snr(x[:, 1], x[:, 0]) < 30):
        fail('NTSC AC-3 downmix to %d: %.1f Hz, rms %.0f' % (ch, f, np.sqrt(np.mean(x ** 2))))
    print('ac3_down%d: %d samples, %.1f Hz' % (ch, len(x), f))
info, _ = capture('ntsc', 1, os.path.join(work, 'ac3_441.pcm'), 'audio', 'type=44100')
if info.get('connect', 0) >= 0 and info.get('connect', 0) < 0x80000000:
    fail('a 44.1 kHz type was taken: 0x%08x' % info.get('connect', 0))
print('ac3 44.1 kHz type refused: 0x%08x' % info['connect'])
check_audio('ac3_pal_seek', 'pal', 1, 1, 2, 2, seek=2.0)


# ---- video ------------------------------------------------------------------------------
def ff_video(vob, w, h):
    raw = run(['ffmpeg', '-nostdin', '-v', 'error', '-i', vob, '-map', '0:v', '-f', 'rawvideo', '-pix_fmt',
               'rgb24', '-'])
    pts = [p for p, _ in ff_packets(vob, '0x1e0')]
    return np.frombuffer(raw, dtype=np.uint8).reshape(-1, h, w, 3), pts


def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def check_video(name, folder, title, vts, vob_id, w, h, fps, *opts, seek=None):
    out = os.path.join(work, name + '.rgb')
    info, times = capture(folder, title, out, 'video', *opts, *(['seek=%g' % seek] if seek else []))
    if info['size'] != '%dx%d' % (w, h):
        fail('%s: %s' % (name, info['size']))
    if info['first'] != ('YUY2', 'VIH2'):
        fail('%s: first offered type %s' % (name, info['first']))
    data = np.frombuffer(open(out, 'rb').read(), dtype=np.uint8)
    frames = data.reshape(-1, h, w, 3)[:, ::-1, :, ::-1]   # bottom-up BGR -> top-down RGB
    vob, vobu = title_vob(folder, vts, vob_id)
    ref, _ = ff_video(vob, w, h)
    base = 0 if seek is None else int(seek * 10000000)
    span = (info['duration'] - base) / 1e7
    if abs(len(frames) - span * fps) > 1 + 2:
        fail('%s: %d frames for %.2f s' % (name, len(frames), span))
    if times[0][1] != 0:
        fail('%s: first frame at %s' % (name, times[0][1]))
    worst = 99.0
    first_ref = round(base / 1e7 * fps)
    res = {}
    for i, (_, t) in enumerate(times):
        k = first_ref + round((t) * fps / 1e7)
        if k >= len(ref):
            break
        p = psnr(frames[i], ref[k])
        res[t + base] = (frames[i], ref[k], p)
        worst = min(worst, p)
    print('%s: %d frames, first at %d, worst PSNR %.1f dB' % (name, len(frames), times[0][1], worst))
    return res, worst


_, worst = check_video('mpv_pal', 'pal', 0, 1, 1, 720, 576, 25)
if worst < 35:
    fail('PAL video: PSNR %.1f dB' % worst)
_, worst = check_video('mpv_ntsc', 'ntsc', 1, 2, 1, 720, 480, 30000 / 1001)
if worst < 35:
    fail('NTSC video: PSNR %.1f dB' % worst)
_, worst = check_video('mpv_pal_seek', 'pal', 1, 1, 2, 720, 576, 25, seek=2.0)
if worst < 35:
    fail('PAL video after the seek: PSNR %.1f dB' % worst)

# Sub-pictures: a white box at about (44,44)-(100,76) from 0.2 s to 1.5 s.
BOX = (slice(48, 72), slice(48, 96))
OUTSIDE = (slice(200, 576), slice(0, 720))
for opts, shown in ((('spu',), True), (('unspu',), False)):
    res, _ = check_video('mpv_spu_' + opts[0], 'pal', 1, 1, 2, 720, 576, 25, *opts)
    for t, want in ((10000000, shown), (18000000, False)):
        ours, ref, _ = res[t]
        box = ours[BOX].mean()
        if want and box < 200:
            fail('%s: no box at %.1f s (mean %.0f)' % (opts[0], t / 1e7, box))
        if not want and psnr(ours[BOX], ref[BOX]) < 30:
            fail('%s: a box at %.1f s' % (opts[0], t / 1e7))
        if psnr(ours[OUTSIDE], ref[OUTSIDE]) < 35:
            fail('%s: picture outside the box differs at %.1f s' % (opts[0], t / 1e7))
        print('%s at %.1f s: box mean %.0f (ffmpeg %.0f)' % (opts[0], t / 1e7, box, ref[BOX].mean()))

print('OK')
