#!/usr/bin/env python3
"""Writes WAV, Ogg Vorbis and MP3 files through the audio writing filters in a real graph
(KwAudioEncodeTool under Wine) and checks them with outside tools: sox, ffprobe, ogginfo,
oggdec, vorbiscomment, mpg123 and id3v2."""
import math
import os
import re
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.environ.get('SV_SOURCE_DIR', os.path.abspath(os.path.join(HERE, '../../../..')))
BIN = os.environ.get('SV_BIN_DIR', os.path.join(SRC, 'build', 'bin'))
WORK = os.path.join(os.environ.get('SV_BINARY_DIR', os.path.join(SRC, 'build')), 'kwaudio_files')
TOOL = os.path.join(BIN, 'KwAudioEncodeTool.exe')
FAILS = []


def check(cond, what):
    print(('ok   ' if cond else 'FAIL ') + what, flush=True)
    if not cond:
        FAILS.append(what)


def run(cmd, ok_codes=(0,)):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if p.returncode not in ok_codes:
        raise RuntimeError('%s failed (%d): %s' % (cmd[0], p.returncode, p.stderr.decode(errors='replace')))
    return p.stdout.decode('utf-8', errors='replace'), p.stderr.decode('utf-8', errors='replace')


def winpath(p):
    return 'Z:' + p.replace('/', '\\')


def tool(kind, out, inputs, *opts):
    """Runs the graph driver; returns its key=value lines as a dict."""
    if os.path.exists(out):
        os.remove(out)
    # wine-run.sh ends a program still running at its limit, with where its threads wait.
    cmd = [os.path.join(SRC, 'scripts', 'wine-run.sh'), '--limit', '300', TOOL, kind, winpath(out)] + list(opts)
    cmd += [winpath(i) for i in inputs]
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300 + 60)
    res = {}
    for line in p.stdout.decode('cp1252', errors='replace').splitlines():
        for part in line.split():
            if '=' in part:
                k, v = part.split('=', 1)
                res.setdefault(k, v)
                if k.startswith('type') or k.startswith('cap'):
                    res[k] = v
    res['_rc'] = p.returncode
    res['_lines'] = p.stdout.decode('cp1252', errors='replace')
    return res


def sox_tone(path, rate, channels, seconds, freq=440):
    run(['sox', '-n', '-r', str(rate), '-c', str(channels), '-b', '16', path, 'synth', str(seconds), 'sine', str(freq),
         'vol', '0.5'])


def riff_chunks(path):
    with open(path, 'rb') as f:
        data = f.read()
    assert data[:4] == b'RIFF' and data[8:12] == b'WAVE', path
    chunks, pos = {}, 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
        chunks[cid] = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    return chunks


def ffprobe_stream(path):
    out, _ = run(['ffprobe', '-v', 'error', '-select_streams', 'a:0', '-show_entries',
                  'stream=sample_rate,channels,channel_layout,bit_rate,duration_ts,duration:format=duration',
                  '-of', 'default=nw=1', path])
    res = {}
    for line in out.splitlines():
        k, _, v = line.partition('=')
        res.setdefault(k, v)
    return res


def ogg_pages(path):
    with open(path, 'rb') as f:
        data = f.read()
    pages, pos = [], 0
    while pos + 27 <= len(data):
        if data[pos:pos + 4] != b'OggS':
            return None
        flags, serial = data[pos + 5], struct.unpack('<I', data[pos + 14:pos + 18])[0]
        nseg = data[pos + 26]
        size = sum(data[pos + 27:pos + 27 + nseg])
        pages.append((flags, serial))
        pos += 27 + nseg + size
    return pages if pos == len(data) else None


def decoded_frames(raw_bytes, channels):
    return raw_bytes // (2 * channels)


def tone_frequency(raw, channels, rate):
    """Frequency of a sine in 16-bit PCM by counting rising zero crossings of channel 0."""
    n = len(raw) // (2 * channels)
    samples = struct.unpack('<%dh' % (n * channels), raw[:n * channels * 2])[0::channels]
    skip = rate // 10   # the coder's start-up
    s = samples[skip:n - skip]
    crossings = [i for i in range(1, len(s)) if s[i - 1] < 0 <= s[i]]
    if len(crossings) < 2:
        return 0.0
    return (len(crossings) - 1) * rate / (crossings[-1] - crossings[0])


# ---- WAV ---------------------------------------------------------------------------------
def check_wav():
    a = os.path.join(WORK, 'a44.wav')
    b = os.path.join(WORK, 'b44.wav')
    six = os.path.join(WORK, 'six48.wav')
    sox_tone(a, 44100, 2, 2)
    sox_tone(b, 44100, 2, 1, 880)
    sox_tone(six, 48000, 6, 1)
    out = os.path.join(WORK, 'out.wav')
    r = tool('wav', out, [a])
    check(r.get('result') == 'ok', 'wav: graph ran (%s)' % r.get('result'))
    check(riff_chunks(out)[b'data'] == riff_chunks(a)[b'data'], 'wav: data chunk equals the source byte for byte')
    sox_samples, _ = run(['soxi', '-s', out])
    probe = ffprobe_stream(out)
    check(int(sox_samples) == 88200 and probe.get('duration_ts') == '88200',
          'wav: sox (%s) and ffprobe (%s) agree on 88200 samples' % (sox_samples.strip(), probe.get('duration_ts')))
    check(int(r.get('bytes', -1)) == os.path.getsize(out), 'wav: bytes written (%s) is the file size (%d)'
          % (r.get('bytes'), os.path.getsize(out)))

    out6 = os.path.join(WORK, 'six.wav')
    r = tool('wav', out6, [six])
    probe = ffprobe_stream(out6)
    check(probe.get('channels') == '6' and probe.get('channel_layout') == '5.1',
          'wav: 6 channels read as 5.1 (%s, %s)' % (probe.get('channels'), probe.get('channel_layout')))
    check(riff_chunks(out6)[b'data'] == riff_chunks(six)[b'data'], 'wav: 6-channel data equals the source')

    outa = os.path.join(WORK, 'append.wav')
    r = tool('wav', outa, [a, b])
    check(r.get('result') == 'ok' and int(r.get('segment0_bytes', 0)) < int(r.get('bytes', 0)),
          'wav: two runs with a stop between (%s then %s bytes)' % (r.get('segment0_bytes'), r.get('bytes')))
    check(riff_chunks(outa)[b'data'] == riff_chunks(a)[b'data'] + riff_chunks(b)[b'data'],
          'wav: appended file holds both inputs in order')
    check(ffprobe_stream(outa).get('duration_ts') == str(88200 + 44100), 'wav: appended length is the sum')
    check(not any(n.endswith('.kwpart') for n in os.listdir(WORK)), 'wav: no temporary file left')


# ---- Ogg Vorbis --------------------------------------------------------------------------
TAGS = ['--tag', 'title=Größe', '--tag', 'artist=Künstler', '--tag', 'album=Album €', '--tag', 'year=2024',
        '--tag', 'comment=Kommentar']


def oggdec_raw(path):
    raw = os.path.join(WORK, 'dec.raw')
    run(['oggdec', '-Q', '-R', '-o', raw, path])
    with open(raw, 'rb') as f:
        return f.read()


def check_ogg_file(path, what, frames, rate=44100, channels=2):
    info, err = run(['ogginfo', path], ok_codes=(0, 1))
    check('warning' not in (info + err).lower() and 'error' not in (info + err).lower(),
          '%s: ogginfo without warnings' % what)
    check(len(re.findall(r'New logical stream', info)) == 1, '%s: one logical stream' % what)
    pages = ogg_pages(path)
    check(pages is not None and len({s for _, s in pages}) == 1
          and [bool(f & 4) for f, _ in pages] == [False] * (len(pages) - 1) + [True],
          '%s: end-of-stream mark on the last page only' % what)
    raw = oggdec_raw(path)
    got = decoded_frames(len(raw), channels)
    check(got == frames, '%s: oggdec gives %d sample frames (%d)' % (what, frames, got))
    return info, raw


def check_ogg():
    a = os.path.join(WORK, 'a44.wav')
    b = os.path.join(WORK, 'b44.wav')
    out = os.path.join(WORK, 'tone.ogg')
    r = tool('ogg', out, [a], '--rate', '44100', '--channels', '2', '--bitrate', '128000', *TAGS)
    check(r.get('setformat') == '0x00000000', 'ogg: 128 kbit/s taken as given')
    info, raw = check_ogg_file(out, 'ogg', 88200)
    f = tone_frequency(raw, 2, 44100)
    check(abs(f - 440) <= 2, 'ogg: decoded tone at 440 +- 2 Hz (%.2f)' % f)
    check('Nominal bitrate: 128' in info, 'ogg: nominal bitrate 128 kbit/s')
    comments, _ = run(['vorbiscomment', '-l', out])
    for want in ['TITLE=Größe', 'ARTIST=Künstler', 'ALBUM=Album €', 'DATE=2024', 'COMMENT=Kommentar']:
        check(want in comments.splitlines(), 'ogg: comment %s' % want)

    # The append switch goes off after the last segment started: before or after its end.
    for late in (False, True):
        what = 'ogg append' + (' (switch off after the end)' if late else '')
        outa = os.path.join(WORK, 'append.ogg')
        r = tool('ogg', outa, [a, b], '--rate', '44100', '--channels', '2', '--bitrate', '96000',
                 *(['--late-off'] if late else []))
        check(r.get('result') == 'ok', '%s: graph ran' % what)
        check_ogg_file(outa, what, 88200 + 44100)

    outv = os.path.join(WORK, 'vbr.ogg')
    r = tool('ogg', outv, [a], '--rate', '44100', '--channels', '2', '--bitrate', '160000', '--vbr')
    check(r.get('result') == 'ok', 'ogg vbr: graph ran')
    check_ogg_file(outv, 'ogg vbr', 88200)

    outr = os.path.join(WORK, 'refused.ogg')
    r = tool('ogg', outr, [a], '--rate', '44100', '--channels', '2', '--bitrate', '900000')
    adjusted = int(r.get('bitrate', 0))
    check(r.get('setformat') == '0x00000001' and 0 < adjusted < 900000,
          'ogg: a refused bitrate gives S_FALSE and an adjusted one (%s, %d)' % (r.get('setformat'), adjusted))
    info, _ = run(['ogginfo', outr], ok_codes=(0, 1))
    m = re.search(r'Nominal bitrate: ([0-9]+)', info)
    check(m is not None and int(m.group(1)) == adjusted // 1000,
          'ogg: ogginfo shows the adjusted bitrate (%s)' % (m.group(1) if m else None))

    # 5.1 with a tone of its own per channel (wave order FL FR FC LFE BL BR): each comes back
    # on its channel, so the encoder wrote them in Vorbis order.
    freqs = [300, 500, 700, 100, 900, 1100]
    six = os.path.join(WORK, 'six_tones.wav')
    run(['sox', '-n', '-r', '48000', '-c', '6', '-b', '16', six, 'synth', '1']
        + [x for f in freqs for x in ('sine', str(f))] + ['vol', '0.5'])
    out6 = os.path.join(WORK, 'six.ogg')
    r = tool('ogg', out6, [six], '--rate', '48000', '--channels', '6', '--bitrate', '256000')
    check(r.get('result') == 'ok', 'ogg 5.1: graph ran')
    probe = ffprobe_stream(out6)
    check(probe.get('channel_layout') == '5.1', 'ogg 5.1: ffprobe reads 5.1 (%s)' % probe.get('channel_layout'))
    raw = subprocess.run(['ffmpeg', '-v', 'error', '-i', out6, '-f', 's16le', '-acodec', 'pcm_s16le', '-'],
                         stdout=subprocess.PIPE, timeout=120).stdout
    got = []
    for c in range(6):
        n = len(raw) // 12
        ch = struct.pack('<%dh' % n, *struct.unpack('<%dh' % (n * 6), raw[:n * 12])[c::6])
        got.append(round(tone_frequency(ch, 1, 48000)))
    check(all(abs(g - f) <= 3 for g, f in zip(got, freqs)), 'ogg 5.1: each channel keeps its tone (%s)' % got)


# ---- MP3 ---------------------------------------------------------------------------------
def mp3_decode(path):
    out = subprocess.run(['mpg123', '-q', '-s', path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    return out.stdout, out.stderr.decode(errors='replace'), out.returncode


def check_mp3():
    inputs = {}
    for rate, ch in [(44100, 2), (48000, 1), (22050, 2), (48000, 2), (16000, 1)]:
        p = os.path.join(WORK, 'in%d_%d.wav' % (rate, ch))
        sox_tone(p, rate, ch, 2)
        inputs[(rate, ch)] = p
    # (input, requested rate, channels, bitrate, vbr) -> (result, rate, channels, bitrate)
    table = [
        ((44100, 2), 44100, 2, 192000, False, '0x00000000', 44100, 2, 192000),
        ((48000, 1), 48000, 1, 128000, False, '0x00000000', 48000, 1, 128000),
        ((22050, 2), 22050, 2, 64000, False, '0x00000000', 22050, 2, 64000),
        ((44100, 2), 44100, 2, 130000, False, '0x00000001', 44100, 2, 128000),   # no such bitrate
        ((48000, 2), 96000, 2, 192000, False, '0x00000001', 48000, 2, 192000),   # no such rate
        ((44100, 2), 44100, 6, 256000, False, '0x00000001', 44100, 2, 256000),   # at most two channels
        ((16000, 1), 16000, 1, 320000, False, '0x00000001', 16000, 1, 160000),   # MPEG-2 tops at 160
        ((44100, 2), 44100, 2, 192000, True, '0x00000000', 44100, 2, 192000),
    ]
    for n, (inp, rate, ch, br, vbr, want_hr, want_rate, want_ch, want_br) in enumerate(table):
        what = 'mp3 %d/%d/%d%s' % (rate, ch, br, ' vbr' if vbr else '')
        out = os.path.join(WORK, 'row%d.mp3' % n)
        opts = ['--rate', str(rate), '--channels', str(ch), '--bitrate', str(br)] + (['--vbr'] if vbr else [])
        r = tool('mp3', out, [inputs[inp]], *(opts + TAGS))
        check(r.get('setformat') == want_hr and r.get('rate') == str(want_rate) and r.get('channels') == str(want_ch)
              and r.get('bitrate') == str(want_br),
              '%s: format call gives %s %s/%s/%s' % (what, r.get('setformat'), r.get('rate'), r.get('channels'),
                                                     r.get('bitrate')))
        check(r.get('result') == 'ok', '%s: graph ran' % what)
        if r.get('result') != 'ok':
            continue
        pcm, err, rc = mp3_decode(out)
        _, terr = run(['mpg123', '-t', out], ok_codes=(0, 1))
        check(rc == 0 and 'error' not in (err + terr).lower() and 'warning' not in (err + terr).lower(),
              '%s: mpg123 decodes cleanly' % what)
        probe = ffprobe_stream(out)
        check(probe.get('sample_rate') == str(want_rate) and probe.get('channels') == str(want_ch),
              '%s: ffprobe rate and channels (%s, %s)' % (what, probe.get('sample_rate'), probe.get('channels')))
        with open(out, 'rb') as f:
            data = f.read()
        seconds = 2.0
        if vbr:
            check(b'Xing' in data[:4096], '%s: VBR with an Info tag' % what)
            dur = float(probe.get('duration') or 0)
            check(abs(dur - seconds) <= 0.05, '%s: duration %.3f within 50 ms' % (what, dur))
            frames = len(pcm) // (2 * want_ch)
            check(abs(frames - seconds * want_rate) <= 0.05 * want_rate, '%s: decoded length %d' % (what, frames))
        else:
            check(probe.get('bit_rate') == str(want_br), '%s: ffprobe bitrate %s' % (what, probe.get('bit_rate')))
    # tags on the first file
    out = os.path.join(WORK, 'row0.mp3')
    tags, _ = run(['id3v2', '-l', out])
    for frame in ['TIT2', 'TPE1', 'TALB', 'TYER', 'COMM']:
        check(frame in tags, 'mp3: ID3v2 frame %s' % frame)
    check('Größe' in tags and 'Künstler' in tags, 'mp3: tag texts intact')
    check('id3v1 tag info' in tags, 'mp3: ID3v1 tag present')
    with open(out, 'rb') as f:
        data = f.read()
    check(data[:3] == b'ID3' and data[-128:-125] == b'TAG', 'mp3: ID3v2 first, ID3v1 last')
    talb = data.find(b'TALB')
    check(talb > 0 and data[talb + 10:talb + 13] == b'\x01\xff\xfe' and b'\xac\x20' in data[talb:talb + 40],
          'mp3: a text with the euro sign goes out as UTF-16')

    # append: two runs, one ID3v2 tag, summed duration
    a = os.path.join(WORK, 'a44.wav')
    b = os.path.join(WORK, 'b44.wav')
    for late in (False, True):
        what = 'mp3 append' + (' (switch off after the end)' if late else '')
        outa = os.path.join(WORK, 'append.mp3')
        r = tool('mp3', outa, [a, b], '--rate', '44100', '--channels', '2', '--bitrate', '192000', '--vbr', *TAGS,
                 *(['--late-off'] if late else []))
        check(r.get('result') == 'ok', '%s: graph ran' % what)
        with open(outa, 'rb') as f:
            data = f.read()
        check(data.count(b'ID3\x03\x00') == 1, '%s: one ID3v2 tag' % what)
        dur = float(ffprobe_stream(outa).get('duration') or 0)
        check(abs(dur - 3.0) <= 0.05, '%s: duration %.3f is the sum (3 s)' % (what, dur))

    # the output pin as the format selector uses it
    inp = inputs[(22050, 2)]
    out = os.path.join(WORK, 'types.mp3')
    r = tool('mp3', out, [inp], '--list', '--type', '4')
    types = [r[k] for k in sorted((k for k in r if re.fullmatch(r'type\d+', k)), key=lambda k: int(k[4:]))]
    caps = [r[k] for k in sorted((k for k in r if re.fullmatch(r'cap\d+', k)), key=lambda k: int(k[3:]))]
    check(len(types) == 14 and all('rate:22050,channels:2' in t for t in types),
          'mp3 pin: 14 MP3 types at the input rate and channels')
    check(types == caps and r.get('caps') == '14', 'mp3 pin: IAMStreamConfig agrees with the type list')
    check(types and types[0].endswith('bps:128000') and r.get('current') == 'bps:128000',
          'mp3 pin: the current choice (128 kbit/s) first')
    want = int(types[4].split('bps:')[1]) if len(types) > 4 else -1
    got = ffprobe_stream(out).get('bit_rate')
    check(got == str(want), 'mp3 pin: connecting with type 4 gives its bitrate (%s, %s)' % (want, got))


# ---- encoders: rate, channels and bitrate as asked; length, tone and level kept -----------
def sox_values(path):
    """Frequency (Hz) of the strongest tone of channel 1 and RMS level (dB) of a file, by sox,
    its first and last 0.1 s (the coders' start-up and end) left out. The frequency is the
    peak of sox's spectra (summed over its blocks), placed between its neighbour bins by a
    parabola through their logarithms."""
    _, spectra = run(['sox', path, '-n', 'remix', '1', 'trim', '0.1', '-0.1', 'stat', '-freq'])
    _, stats = run(['sox', path, '-n', 'trim', '0.1', '-0.1', 'stats'])
    power = {}
    for line in spectra.splitlines():
        parts = line.split()
        if len(parts) == 2 and re.fullmatch(r'[0-9.]+', parts[0]) and re.fullmatch(r'[0-9.e+-]+', parts[1]):
            power[float(parts[0])] = power.get(float(parts[0]), 0.0) + float(parts[1])
    bins = sorted(power)
    k = max(range(1, len(bins) - 1), key=lambda i: power[bins[i]])
    a, b, c = (math.log(max(power[bins[i]], 1e-30)) for i in (k - 1, k, k + 1))
    freq = bins[k] + 0.5 * (a - c) / (a - 2 * b + c) * (bins[1] - bins[0])
    level = float(re.search(r'RMS lev dB\s+(-?[0-9.]+)', stats).group(1))
    return freq, level


def decoded_wav(kind, path, out):
    """The file decoded by the reference decoders that read its length from the stream: ffmpeg
    (MP3: the Info tag's delay and padding), oggdec (Ogg: the last granule position)."""
    if kind == 'ogg':
        run(['oggdec', '-Q', '-o', out, path])
    else:
        run(['ffmpeg', '-v', 'error', '-y', '-i', path, '-c:a', 'pcm_s16le', out])
    return int(run(['soxi', '-s', out])[0])


def music_like(path, rate, channels, seconds):
    """Pink noise under a swelling chord: what an encoder's average bitrate is judged on."""
    noise, chord = path + '.noise.wav', path + '.chord.wav'
    run(['sox', '-n', '-r', str(rate), '-c', str(channels), '-b', '16', noise, 'synth', str(seconds)]
        + ['pinknoise'] * channels + ['vol', '0.15'])
    run(['sox', '-n', '-r', str(rate), '-c', str(channels), '-b', '16', chord, 'synth', str(seconds)]
        + [x for c in range(channels) for x in ('sine', str(220 + 57 * c))]
        + ['synth', str(seconds)] + [x for c in range(channels) for x in ('sine', 'mix', str(330 + 110 * c))]
        + ['tremolo', '0.7', '60', 'vol', '0.4'])
    run(['sox', '-m', noise, chord, path])
    os.remove(noise)
    os.remove(chord)


def check_encoder_table():
    seconds = 3
    # (kind, rate, channels, bits per second, quality mode 3). An MP3 frame must hold LAME's
    # Info tag (about 170 bytes) for the exact length: at 16 kHz from 40 kbit/s on; below,
    # LAME leaves the tag out (as its command-line encoder does) and decoders give the
    # coder's delay and padding as well.
    table = [
        ('mp3', 44100, 2, 128000, False), ('mp3', 48000, 2, 320000, False), ('mp3', 32000, 1, 64000, False),
        ('mp3', 22050, 2, 96000, False), ('mp3', 16000, 1, 48000, False), ('mp3', 11025, 2, 32000, False),
        ('mp3', 44100, 2, 192000, True),
        ('ogg', 44100, 2, 128000, False), ('ogg', 48000, 2, 192000, False), ('ogg', 32000, 1, 64000, False),
        ('ogg', 22050, 2, 64000, False), ('ogg', 11025, 1, 32000, False), ('ogg', 48000, 6, 256000, False),
        ('ogg', 44100, 2, 160000, True),
    ]
    sources = {}
    for kind, rate, ch, br, vbr in table:
        what = '%s %d Hz %d ch %d kbit/s%s' % (kind, rate, ch, br // 1000, ' vbr' if vbr else '')
        src = sources.get((rate, ch))
        if src is None:
            src = sources[(rate, ch)] = os.path.join(WORK, 'sine%d_%d.wav' % (rate, ch))
            sox_tone(src, rate, ch, seconds, 1000)
        out = os.path.join(WORK, 'table.' + kind)
        r = tool(kind, out, [src], '--rate', str(rate), '--channels', str(ch), '--bitrate', str(br),
                 *(['--vbr'] if vbr else []))
        check(r.get('setformat') == '0x00000000' and r.get('result') == 'ok',
              '%s: taken as asked and written (%s, %s)' % (what, r.get('setformat'), r.get('result')))
        if r.get('result') != 'ok':
            continue
        probe = ffprobe_stream(out)
        nominal = str(br) if not (vbr and kind == 'mp3') else probe.get('bit_rate')   # VBR MP3: no nominal
        check(probe.get('sample_rate') == str(rate) and probe.get('channels') == str(ch)
              and probe.get('bit_rate') == nominal,
              '%s: ffprobe reads rate %s, channels %s, bitrate %s' % (what, probe.get('sample_rate'),
                                                                     probe.get('channels'), probe.get('bit_rate')))
        dec = os.path.join(WORK, 'table_dec.wav')
        frames = decoded_wav(kind, out, dec)
        check(frames == rate * seconds, '%s: decodes to the source length (%d of %d samples)'
              % (what, frames, rate * seconds))
        if kind == 'mp3':
            pcm, _, _ = mp3_decode(out)
            check(len(pcm) // (2 * ch) == rate * seconds, '%s: mpg123 gives the source length too (%d)'
                  % (what, len(pcm) // (2 * ch)))
        (_, l0), (f1, l1) = sox_values(src), sox_values(dec)
        check(abs(f1 - 1000) <= 10 and abs(l1 - l0) <= 1,
              '%s: sox finds %.1f Hz (1 kHz +- 1 %%) at %.2f dB (source %.2f dB, +- 1 dB)' % (what, f1, l1, l0))

    # A nominal bitrate is the average on music-like input (within 10 %); the sample count stays.
    music = os.path.join(WORK, 'music44.wav')
    music_like(music, 44100, 2, 20)
    for br in (96000, 128000, 192000):
        out = os.path.join(WORK, 'music.ogg')
        r = tool('ogg', out, [music], '--rate', '44100', '--channels', '2', '--bitrate', str(br))
        average = 8 * os.path.getsize(out) / 20.0   # the whole file (headers too) over its length
        check(r.get('result') == 'ok' and abs(average - br) <= 0.1 * br,
              'ogg music %d kbit/s: %.1f kbit/s on average (within 10 %%)' % (br // 1000, average / 1000))
        check(len(oggdec_raw(out)) // 4 == 44100 * 20, 'ogg music %d kbit/s: oggdec gives the source length'
              % (br // 1000))


# ---- ACM MP3 and Windows Media Audio ---------------------------------------------------
def check_acm_and_wma():
    a = os.path.join(WORK, 'a44.wav')
    out = os.path.join(WORK, 'acm.mp3')
    r = tool('mp3acm', out, [a], '--rate', '44100', '--channels', '2', '--bitrate', '128000')
    check(r.get('acm_mp3_encoders') == '0', 'acm: no ACM driver encodes MP3 here (%s)' % r.get('acm_mp3_encoders'))
    check(r.get('setformat') == '0x80044200' and r.get('result') == 'fail' and r.get('step') == 'setformat',
          'acm: the format call fails with the ACM answer (%s)' % r.get('setformat'))
    check(not os.path.exists(out), 'acm: no file written')
    out = os.path.join(WORK, 'x.wma')
    r = tool('wma', out, [a], '--rate', '44100', '--channels', '2', '--bitrate', '128000')
    check(r.get('step') == 'setformat' and r.get('result') == 'fail', 'wma: the writer refuses the format call')
    check(not os.path.exists(out), 'wma: no file written')


# ---- registration of the Ogg module -------------------------------------------------------
def check_regsvr():
    wine = os.path.join(SRC, 'scripts', 'wine-run.sh')
    limit = ['--limit', '120']
    ax = winpath(os.path.join(BIN, 'KwOggVorbisEncoder.ax'))
    key = ('HKCR\\Media Type\\{E436EB83-524F-11CE-9F53-0020AF0BA770}'
           '\\{D2855FA9-61A7-4DB0-B979-71F297C17A04}')
    try:
        reg = subprocess.run([wine] + limit + ['regsvr32', '/s', ax], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=120 + 60)
        q = subprocess.run([wine] + limit + ['reg', 'query', key, '/v', '0'], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=120 + 60)
    finally:
        unreg = subprocess.run([wine] + limit + ['regsvr32', '/u', '/s', ax], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=120 + 60)
    check(reg.returncode == 0, 'regsvr32 registers the Ogg module')
    check(b'0,4,,4F676753' in q.stdout, "regsvr32 writes the reader's check bytes for Ogg files")
    q = subprocess.run([wine] + limit + ['reg', 'query', key], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=120 + 60)
    check(unreg.returncode == 0 and b'4F676753' not in q.stdout, 'regsvr32 /u removes them')


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    check_wav()
    check_ogg()
    check_mp3()
    check_encoder_table()
    check_acm_and_wma()
    check_regsvr()
    print('%d failed' % len(FAILS))
    return 1 if FAILS else 0


if __name__ == '__main__':
    sys.exit(main())
