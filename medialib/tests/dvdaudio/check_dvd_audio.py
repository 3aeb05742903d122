#!/usr/bin/env python3
"""The DVD audio encoder's files checked by outside tools: WAV from the LPCM, MP2 and AC-3
titles of the DVD source's fixtures against ffmpeg's decoding, every sample of a title and
of its chapters joined; Ogg and MP3 with tags through
ogginfo, vorbiscomment, mpg123, ffprobe and id3v2; MP3 jobs without the LAME library (a
private copy of the program folder); 200 jobs through Wine's MPEG audio decoder under Wine's
heap checks; a file system that fills up reports an error and leaves no file. The encoder runs in DvdAudioEncodeTool under Wine."""
import math
import os
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.environ.get('SV_SOURCE_DIR', os.path.abspath(os.path.join(HERE, '../../..')))
BUILD = os.environ.get('SV_BINARY_DIR', os.path.join(SRC, 'build'))
BIN = os.environ.get('SV_BIN_DIR') or os.path.join(BUILD, 'bin')
WORK = os.path.join(BUILD, 'dslib_dvdaudio_files')
FX = os.path.join(BUILD, 'dvdsource_fx')
# The encoder's own fixtures: titles with short chapters, one title set per audio kind.
EDGES = os.path.join(BUILD, 'dslib_dvdaudio_fx', 'edges')
sys.path.insert(0, os.path.join(SRC, 'DSFilters', 'KWDvdPlusSource', 'tests'))
from dvdsource_common import extract  # noqa: E402

FAILS = []


def check(cond, what):
    print(('ok   ' if cond else 'FAIL ') + what, flush=True)
    if not cond:
        FAILS.append(what)


def winpath(p):
    return 'Z:' + os.path.abspath(p).replace('/', '\\')


def run(cmd):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    return p.returncode, p.stdout.decode('utf-8', 'replace'), p.stderr.decode('utf-8', 'replace')


def tool(args, exe=None, env=None):
    """Runs the encoder's driver; returns (lines, all output)."""
    cmd = [os.path.join(SRC, 'scripts', 'wine-run.sh'), '--limit', '900', exe or os.path.join(BIN, 'DvdAudioEncodeTool.exe')] + args
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900 + 60,
                       env=dict(os.environ, **(env or {})))
    out = p.stdout.decode('cp1252', 'replace')
    return [l for l in out.splitlines() if 'fixme:' not in l], out


def value(lines, key):
    for l in lines:
        for part in l.split():
            if part.startswith(key + '='):
                return part.split('=', 1)[1]
    return None


def ifo(folder):
    return winpath(os.path.join(FX, folder, 'VIDEO_TS', 'VIDEO_TS.IFO'))


def job(fmt, out, rate, ch, kbits, folder, title, stream, seconds, *extra):
    return ['--job', fmt, winpath(out), str(rate), str(ch), str(kbits)] + list(extra) + \
           ['--seg', 'dvd', ifo(folder), str(title), stream, '-1', '0', str(int(seconds * 10000000))]


def wav(path):
    data = open(path, 'rb').read()
    chunks, pos = {}, 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
        chunks[cid] = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    tag, ch, rate, _, _, bits = struct.unpack('<HHIIHH', chunks[b'fmt '][:16])
    return (tag, ch, rate, bits), chunks.get(b'data', b'')


def ff_title_pcm(folder, vts, vob_id, sid, name):
    """ffmpeg's decoding of one title's audio stream, 16-bit stereo little-endian."""
    vob = os.path.join(WORK, name + '.vob')
    extract(os.path.join(FX, folder, 'VIDEO_TS', 'VTS_%02d_1.VOB' % vts), vob_id, vob)
    out = os.path.join(WORK, name + '.ref')
    rc, _, err = run(['ffmpeg', '-nostdin', '-v', 'error', '-y', '-i', vob, '-map', '0:i:%s' % sid,
                      '-f', 's16le', '-ac', '2', '-c:a', 'pcm_s16le', out])
    assert rc == 0, err
    return open(out, 'rb').read()


def chapter_lengths(dvd, title):
    """The lengths in seconds of a title's chapters as lsdvd reads them from the disc."""
    out = subprocess.run(['lsdvd', '-c', '-t', str(title + 1), dvd], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL).stdout.decode('ascii', 'replace')
    lengths = []
    for line in out.splitlines():
        line = line.strip()
        if line.startswith('Chapter:'):
            h, m, s = line.split('Length:')[1].split(',')[0].strip().split(':')
            lengths.append(int(h) * 3600 + int(m) * 60 + float(s))
    return lengths


def ff_vob_pcm(vob):
    """ffmpeg's decoding of a title set's only title (its first audio stream), as above."""
    p = subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-i', vob, '-map', '0:a:0', '-f', 's16le', '-ac', '2',
                        '-c:a', 'pcm_s16le', '-'], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    assert p.returncode == 0, p.stderr
    return p.stdout


def snr_whole(ours, ref):
    """SNR (dB) of ours against ref over every sample of both channels, no lag allowed."""
    n = min(len(ours), len(ref)) // 2
    a = struct.unpack('<%dh' % n, ours[:2 * n])
    b = struct.unpack('<%dh' % n, ref[:2 * n])
    sig = sum(v * v for v in b)
    err = sum((x - y) ** 2 for x, y in zip(a, b))
    return 10 * math.log10(sig / err) if err else 200.0


def samples(pcm, channel=0):
    n = len(pcm) // 4
    return struct.unpack('<%dh' % (2 * n), pcm[:4 * n])[channel::2]


def snr_aligned(ours, ref, max_lag=1152):
    """Best SNR (dB) of ours against ref over lags of up to max_lag samples."""
    a, b = samples(ours), samples(ref)
    best = -1e9
    for lag in range(-max_lag, max_lag + 1, 1):
        lo = max(0, -lag)
        hi = min(len(a), len(b) - lag)
        if hi - lo < 48000:
            continue
        # a coarse pass on every 16th sample first keeps this quick
        sig = sum(b[i + lag] ** 2 for i in range(lo, hi, 16))
        err = sum((a[i] - b[i + lag]) ** 2 for i in range(lo, hi, 16))
        v = 10 * math.log10(sig / err) if err else 200.0
        if v > best:
            best, best_lag = v, lag
    return best, best_lag


def frequency(pcm, rate=48000):
    s = samples(pcm)
    s = s[rate // 10:len(s) - rate // 10]
    crossings = [i for i in range(1, len(s)) if s[i - 1] < 0 <= s[i]]
    if len(crossings) < 2:
        return 0.0
    return (len(crossings) - 1) * rate / (crossings[-1] - crossings[0])


def tone_stats(path):
    """sox's length and RMS level of a file's first channel, and its tone's frequency."""
    rc, _, err = run(['sox', path, '-n', 'remix', '1', 'stat'])
    stat = {}
    for l in err.splitlines():
        if ':' in l:
            k, v = l.rsplit(':', 1)
            stat[k.strip()] = v.strip()
    # The crossings are counted behind a band-pass (200-1000 Hz): the coarse codecs' noise
    # would add crossings of its own.
    p = subprocess.run(['sox', path, '-t', 's16', '-e', 'signed', '-c', '1', '-', 'remix', '1', 'sinc', '200-1000'],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    rate = int(subprocess.run(['soxi', '-r', path], stdout=subprocess.PIPE, timeout=60).stdout or 0)
    s = struct.unpack('<%dh' % (len(p.stdout) // 2), p.stdout[:len(p.stdout) // 2 * 2])
    s = s[rate // 10:len(s) - rate // 10]
    rising = [i for i in range(1, len(s)) if s[i - 1] < 0 <= s[i]]
    hz = (len(rising) - 1) * rate / (rising[-1] - rising[0]) if len(rising) > 1 else 0.0
    return float(stat.get('Length (seconds)', 0)), float(stat.get('RMS     amplitude', 0)), hz


TAGS = [('title', 'Titel eins'), ('artist', 'Künstler'), ('album', 'Das Album'), ('year', '2024'),
        ('comment', 'Ein Kommentar')]


def tag_args():
    out = []
    for k, v in TAGS:
        out += ['--tag', k, v]
    return out


def main():
    if os.path.isdir(WORK):
        shutil.rmtree(WORK)
    os.makedirs(WORK)

    # ---- 1. decoding roads into WAV
    lpcm, mp2, ac3 = (os.path.join(WORK, n + '.wav') for n in ('lpcm', 'mp2', 'ac3'))
    lines, out = tool(job('wav', lpcm, 48000, 2, 192, 'ntsc', 0, '0xA0', 2.0) +
                      job('wav', mp2, 48000, 2, 192, 'pal', 0, '0xC0', 3.0) +
                      job('wav', ac3, 48000, 2, 192, 'pal', 0, '0x80', 3.0))
    check(value(lines, 'finished') == '0x00000000' and value(lines, 'errors') == '0', 'three WAV jobs run: ' +
          ' '.join(l for l in lines if l.startswith(('finished', 'error'))))

    fmt, data = wav(lpcm)
    check(fmt == (1, 2, 48000, 16), 'LPCM WAV header: PCM, 2 channels, 48 kHz, 16 bits (%s)' % (fmt,))
    ref = ff_title_pcm('ntsc', 1, 1, '0xa0', 'lpcm')
    check(len(data) > 0 and data == ref, 'LPCM WAV data is the title\'s PCM bit for bit (%d of %d bytes)'
          % (len(data), len(ref)))

    fmt, data = wav(mp2)
    check(fmt == (1, 2, 48000, 16), 'MP2 WAV header (%s)' % (fmt,))
    ref = ff_title_pcm('pal', 1, 1, '0x1c0', 'mp2')
    ours_n, ref_n = len(data) // 4, len(ref) // 4
    check(ours_n == ref_n, 'MP2 WAV length %d samples, ffmpeg %d' % (ours_n, ref_n))
    snr, lag = snr_aligned(data, ref)
    check(snr >= 40, 'MP2 WAV against ffmpeg: SNR %.1f dB at a lag of %d samples (>= 40)' % (snr, lag))

    fmt, data = wav(ac3)
    f = frequency(data)
    check(fmt == (1, 2, 48000, 16) and abs(f - 660) <= 2, 'AC-3 WAV: %.2f Hz (660 +- 2), header %s' % (f, fmt))

    # 5.1 AC-3 into stereo and mono: the channel change is the AC-3 decoder's downmix.
    st, mo = os.path.join(WORK, 'ac3st.wav'), os.path.join(WORK, 'ac3mono.wav')
    lines, _ = tool(job('wav', st, 48000, 2, 128, 'ntsc', 1, '0x80', 2.0) +
                    job('wav', mo, 48000, 1, 128, 'ntsc', 1, '0x80', 2.0))
    for path, ch in ((st, 2), (mo, 1)):
        fmt, data = wav(path)
        n = len(data) // (2 * ch)
        mono = data if ch == 2 else b''.join(data[i:i + 2] * 2 for i in range(0, len(data), 2))
        f = frequency(mono)
        check(fmt == (1, ch, 48000, 16) and n > 48000 * 1.8 and abs(f - 550) <= 2,
              '5.1 AC-3 to %d channel(s): %s, %d samples, %.2f Hz (550)' % (ch, fmt, n, f))

    # ---- 2. encoded outputs with the five tags
    ogg, mp3 = os.path.join(WORK, 'tags.ogg'), os.path.join(WORK, 'tags.mp3')
    lines, _ = tool(job('ogg', ogg, 48000, 2, 128, 'pal', 0, '0xC0', 3.0) + tag_args() +
                    job('mp3', mp3, 48000, 2, 160, 'pal', 0, '0xC0', 3.0) + tag_args())
    check(value(lines, 'finished') == '0x00000000' and value(lines, 'errors') == '0', 'Ogg and MP3 jobs run')
    rc, o, e = run(['ogginfo', ogg])
    check(rc == 0 and 'WARNING' not in o + e and 'ERROR' not in o + e, 'ogginfo is clean')
    check(o.count('New logical stream') == 1, 'one logical stream')
    rc, o, _ = run(['vorbiscomment', '-l', ogg])
    want = {('DATE' if k == 'year' else k.upper()) + '=' + v for k, v in TAGS}
    check(rc == 0 and want <= set(o.splitlines()), 'vorbiscomment shows the tags: %s' % o.splitlines())
    rc, o, e = run(['mpg123', '-t', mp3])
    check(rc == 0 and 'error' not in (o + e).lower() and 'warning' not in (o + e).lower(), 'mpg123 -t is clean')
    rc, o, _ = run(['ffprobe', '-v', 'error', '-select_streams', 'a:0', '-show_entries',
                    'stream=sample_rate,channels,bit_rate', '-of', 'default=nw=1', mp3])
    accepted = [l for l in lines if l.startswith('job1 ')]
    check(accepted == ['job1 bitrate=160 channels=2 rate=48000'], 'the MP3 job accepted 160 kbit/s, 2, 48000')
    check(set(o.split()) == {'sample_rate=48000', 'channels=2', 'bit_rate=160000'}, 'ffprobe: %s' % o.split())
    # The quality slider's two ends for MP3: what the page's description promises is what
    # the file holds.
    ends = [(8000, 1, 8), (48000, 2, 256)]
    args = []
    for rate, ch, kbits in ends:
        args += job('mp3', os.path.join(WORK, 'end_%d.mp3' % kbits), rate, ch, kbits, 'pal', 0, '0xC0', 3.0)
    lines, _ = tool(args)
    for i, (rate, ch, kbits) in enumerate(ends):
        accepted = [l for l in lines if l.startswith('job%d ' % i)]
        rc, o, _ = run(['ffprobe', '-v', 'error', '-select_streams', 'a:0', '-show_entries',
                        'stream=sample_rate,channels,bit_rate', '-of', 'default=nw=1',
                        os.path.join(WORK, 'end_%d.mp3' % kbits)])
        want = {'sample_rate=%d' % rate, 'channels=%d' % ch, 'bit_rate=%d' % (kbits * 1000)}
        check(accepted == ['job%d bitrate=%d channels=%d rate=%d' % (i, kbits, ch, rate)] and set(o.split()) == want,
              'MP3 at %d kbit/s, %d Hz, %d channel(s): accepted %s, ffprobe %s' % (kbits, rate, ch, accepted, o.split()))
    rc, o, _ = run(['id3v2', '-l', mp3])
    for frame, v in (('TIT2', 'Titel eins'), ('TPE1', 'Künstler'), ('TALB', 'Das Album'), ('TYER', '2024'),
                     ('COMM', 'Ein Kommentar')):
        check(any(l.startswith(frame) and l.rstrip().endswith(v) for l in o.splitlines()), 'id3v2: %s %s' % (frame, v))

    # ---- other rates and channel counts than the decoders' (48 kHz): the tones of the MP2,
    # LPCM and 5.1 AC-3 titles keep their pitch, and their level and length at 48 kHz with as
    # many channels (the AC-3 decoder's own downmix at any rate)
    sources = {'mp2': ('pal', 0, '0xC0', 440.0), 'lpcm': ('ntsc', 0, '0xA0', 500.0),
               'ac3': ('ntsc', 1, '0x80', 550.0)}
    layouts = [('mp2', 'wav', 44100, 2, 128), ('mp2', 'wav', 32000, 2, 128), ('mp2', 'wav', 22050, 2, 128),
               ('mp2', 'wav', 8000, 2, 128), ('mp2', 'wav', 48000, 1, 128), ('mp2', 'wav', 8000, 1, 128),
               ('mp2', 'ogg', 44100, 2, 96), ('mp2', 'ogg', 8000, 2, 32), ('mp2', 'ogg', 22050, 1, 48),
               ('mp2', 'mp3', 44100, 2, 128), ('mp2', 'mp3', 22050, 1, 64), ('mp2', 'mp3', 8000, 1, 8),
               ('lpcm', 'wav', 32000, 1, 128), ('lpcm', 'ogg', 44100, 2, 96), ('ac3', 'wav', 22050, 1, 128),
               ('ac3', 'wav', 44100, 2, 128)]
    args, refs = [], {}
    for key, (folder, title, sid, _) in sources.items():
        for c in (1, 2):
            refs[key, c] = os.path.join(WORK, 'layout_%s_ref%d.wav' % (key, c))
            args += job('wav', refs[key, c], 48000, c, 128, folder, title, sid, 3.0)
    for key, f, r, c, k in layouts:
        folder, title, sid, _ = sources[key]
        args += job(f, os.path.join(WORK, 'layout_%s_%d_%d.%s' % (key, r, c, f)), r, c, k, folder, title, sid, 3.0)
    lines, _ = tool(args)
    check(value(lines, 'finished') == '0x00000000' and value(lines, 'errors') == '0',
          'the layout jobs run: ' + ' '.join(l for l in lines if l.startswith(('finished', 'error'))))
    for key, c in refs:
        refs[key, c] = tone_stats(refs[key, c])
        check(abs(refs[key, c][2] - sources[key][3]) <= 2, '%s at 48 kHz, %d ch: %.2f Hz' % (key, c, refs[key, c][2]))
    for key, f, r, c, k in layouts:
        what = '%s to %s %d Hz %d ch' % (key, f, r, c)
        path = os.path.join(WORK, 'layout_%s_%d_%d.%s' % (key, r, c, f))
        rc, o, _ = run(['ffprobe', '-v', 'error', '-select_streams', 'a:0', '-show_entries',
                        'stream=sample_rate,channels', '-of', 'default=nw=1', path])
        check(rc == 0 and set(o.split()) == {'sample_rate=%d' % r, 'channels=%d' % c}, '%s: ffprobe %s' % (what, o.split()))
        if f == 'mp3':
            decoded = path + '.wav'
            run(['ffmpeg', '-nostdin', '-v', 'error', '-y', '-i', path, decoded])
            path = decoded
        length, rms, hz = tone_stats(path)
        ref_len, ref_rms, _ = refs[key, c]
        tone = sources[key][3]
        level = 20 * math.log10(rms / ref_rms) if rms > 0 and ref_rms > 0 else -999
        # MP3 adds the encoder's delay and whole frames at the end.
        longest = 0.2 if f == 'mp3' else 0.01
        check(abs(hz - tone) <= tone / 100 and abs(level) <= 1 and -0.01 <= length - ref_len <= longest,
              '%s: %.2f Hz, level %+.2f dB, %.3f s (at 48 kHz: %.3f s)' % (what, hz, level, length, ref_len))

    # ---- three segments (titles of 3, 5 and 2 s) into one Ogg stream
    three = os.path.join(WORK, 'three.ogg')
    args = job('ogg', three, 48000, 2, 128, 'pal', 0, '0xC0', 3.0)
    for title, secs in ((1, 5.0), (2, 2.0)):
        args += ['--seg', 'dvd', ifo('pal'), str(title), '0xC0', '-1', '0', str(int(secs * 10000000))]
    lines, _ = tool(args)
    rc, o, e = run(['ogginfo', three])
    check(rc == 0 and o.count('New logical stream') == 1 and 'WARNING' not in o + e, 'three segments: one clean '
          'logical stream')
    rc, o, _ = run(['ffprobe', '-v', 'error', '-show_entries', 'format=duration', '-of', 'default=nw=1:nk=1', three])
    d = float(o.strip() or 0)
    check(10.0 <= d <= 10.05, 'three segments: %.3f s (10 s of titles)' % d)

    # ---- every sample: each title whole, and its chapters joined, against ffmpeg's decoding
    # of the title (LPCM bit for bit, the codecs within the decoders' error); chapters of
    # 3.6 s, which the page's 15-second rule leaves to the engine.
    # The chapters' lengths are the disc's own (the authoring tool puts a mark on the picture
    # group nearest to the asked time, which may differ from one encode to the next).
    kinds = [('AC-3', 0, '0x80', 12.0), ('LPCM', 1, '0xA0', 8.0), ('MP2', 2, '0xC0', 6.0)]
    kinds = [(name, title, sid, secs, chapter_lengths(EDGES, title)) for name, title, sid, secs in kinds]
    edges = winpath(os.path.join(EDGES, 'VIDEO_TS', 'VIDEO_TS.IFO'))
    args, parts = [], {}
    for name, title, sid, secs, chapters in kinds:
        whole = os.path.join(WORK, 'edge_%s.wav' % title)
        args += ['--job', 'wav', winpath(whole), '48000', '2', '0', '--seg', 'dvd', edges, str(title), sid, '-1', '0',
                 str(int(secs * 10000000))]
        parts[title] = [whole]
        for c, length in enumerate(chapters):
            path = os.path.join(WORK, 'edge_%s_%d.wav' % (title, c))
            args += ['--job', 'wav', winpath(path), '48000', '2', '0', '--seg', 'dvd', edges, str(title), sid, str(c),
                     '0', str(int(length * 10000000))]
            parts[title].append(path)
    lines, _ = tool(args)
    check(value(lines, 'finished') == '0x00000000' and value(lines, 'errors') == '0', 'title and chapter jobs run')
    for name, title, sid, secs, chapters in kinds:
        ref = ff_vob_pcm(os.path.join(EDGES, 'VIDEO_TS', 'VTS_%02d_1.VOB' % (title + 1)))
        whole = wav(parts[title][0])[1]
        joined = b''.join(wav(p)[1] for p in parts[title][1:])
        for what, data in (('title', whole), ('chapters joined', joined)):
            if name == 'LPCM':
                check(data == ref, '%s %s: bit for bit the title (%d of %d samples)' % (name, what, len(data) // 4,
                                                                                     len(ref) // 4))
            else:
                snr = snr_whole(data, ref) if len(data) == len(ref) else 0.0
                check(len(data) == len(ref) and snr >= 70, '%s %s: %d of %d samples, %.1f dB over all (>= 70)'
                      % (name, what, len(data) // 4, len(ref) // 4, snr))

    # ---- without the LAME library: a private copy of the program folder
    priv = os.path.join(WORK, 'nolame')
    os.makedirs(priv)
    for name in os.listdir(BIN):
        if name.endswith('.ax') or name == 'DvdAudioEncodeTool.exe':
            shutil.copy(os.path.join(BIN, name), priv)
    nmp3, nwav = os.path.join(WORK, 'nolame.mp3'), os.path.join(WORK, 'nolame.wav')
    lines, _ = tool(job('mp3', nmp3, 48000, 2, 160, 'pal', 0, '0xC0', 3.0) +
                    job('wav', nwav, 48000, 2, 160, 'pal', 2, '0xC0', 2.0),
                    exe=os.path.join(priv, 'DvdAudioEncodeTool.exe'))
    check(value(lines, 'acm_module') == '1' and value(lines, 'lame_module') == '0',
          'without lame_enc.dll the ACM MP3 encoder is taken')
    check(value(lines, 'errors') == '1' and not os.path.exists(nmp3) and os.path.getsize(nwav) > 100000,
          'the MP3 job is skipped and reported, the next job is written')

    # ---- a full disk: a 600 KB file system, a title of 960 KB (held by the writer until the
    # end, so only finalising the file can fail): an error, no file, no success
    small = os.path.join(WORK, 'small')
    os.makedirs(small)
    mounted = subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=600k', 'tmpfs', small]).returncode == 0
    check(mounted, 'a 600 KB tmpfs is mounted (needs root)')
    if mounted:
        try:
            full = os.path.join(small, 'full.wav')
            lines, _ = tool(job('wav', full, 48000, 2, 128, 'pal', 1, '0xC0', 5.0))
            errors = [l for l in lines if l.startswith('error ')]
            check(value(lines, 'errors') == '1' and len(errors) == 1 and 'Can\'t stop convertion' in errors[0],
                  'a disk that fills up is reported: %s' % errors)
            check(os.listdir(small) == [], 'nothing is left on the full disk: %s' % os.listdir(small))
        finally:
            subprocess.run(['umount', small])

    # ---- 200 jobs through Wine's MPEG audio decoder (18-byte format blocks), heap checked
    many = job('wav', os.path.join(WORK, 'many.wav'), 48000, 2, 128, 'pal', 2, '0xC0', 2.0) + ['--copies', '200']
    lines, out = tool(['--interval', '1'] + many, env={'WINEDEBUG': 'warn+heap'})
    check(len([l for l in lines if l.startswith('job')]) == 200, '200 jobs given')
    heap = [l for l in out.splitlines() if ':heap:' in l]
    check(value(lines, 'finished') == '0x00000000' and value(lines, 'errors') == '0', '200 jobs run')
    check(not heap, 'no heap complaints under warn+heap: %s' % heap[:3])

    check_error_in_the_middle()
    print('\n%d failure(s)' % len(FAILS))
    return 1 if FAILS else 0


def check_error_in_the_middle():
    """A graph error in the middle of a segment: the 60-s title onto a 600 KB file system, which
    fills up while the title runs (more than the writer holds back). The run's error is
    reported as such, not hidden until the file is finalised; no file is left."""
    long_ifo = os.path.join(BUILD, 'dslib_dvdaudio_fx', 'long', 'VIDEO_TS', 'VIDEO_TS.IFO')
    small = os.path.join(WORK, 'small_mid')
    os.makedirs(small, exist_ok=True)
    mounted = subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=600k', 'tmpfs', small]).returncode == 0
    check(mounted, 'a 600 KB tmpfs is mounted (needs root)')
    if not mounted:
        return
    try:
        out = os.path.join(small, 'mid.wav')
        lines, _ = tool(['--job', 'wav', winpath(out), '48000', '2', '128',
                         '--seg', 'dvd', winpath(long_ifo), '0', '0xC0', '-1', '0', str(60 * 10000000)])
        errors = [l for l in lines if l.startswith('error ')]
        check(value(lines, 'errors') == '1' and len(errors) == 1 and 'Can\'t start convertion' in errors[0],
              'an error in the middle of a title is reported as the run\'s: %s' % errors)
        check(os.listdir(small) == [], 'nothing is left of the title that failed: %s' % os.listdir(small))
    finally:
        subprocess.run(['umount', small])


if __name__ == '__main__':
    sys.exit(main())
