#!/usr/bin/env python3
"""Checks the files of the page's conversion runs (dvdform_page_tests) with outside tools: each
WAV, Ogg and MP3 file has the chosen codec, rate and channels for ffprobe, lasts its chapter's
length as lsdvd reports it (within 0.1 s) and holds the tone of the chosen stream at the level
ffmpeg's own decode of that stream has over that chapter; the Ogg and MP3 files carry the tags
typed in the page (ffprobe) and the Ogg files are clean for ogginfo. The chapters of every title
of the AC-3, LPCM and MP2 disc, joined, are ffmpeg's decoding of the title: the LPCM title's bit
for bit, the others' within the decoders' error (70 dB over every sample), no sample missing."""
import math
import struct
import array
import os
import subprocess
import sys

BIN = os.environ['SV_BINARY_DIR']
OUT = os.path.join(BIN, 'dvdform_out')
VOB = os.path.join(BIN, 'dvdform_fx', 'bravo', 'VIDEO_TS', 'VTS_01_1.VOB')
LSDVD = os.path.join(BIN, 'dvdform_fx', 'alpha.lsdvd')
failures = []


def check(ok, what):
    print(('ok   ' if ok else 'FAIL ') + what)
    if not ok:
        failures.append(what)


def pcm(args):
    """Mono 16-bit samples at 48 kHz of what ffmpeg decodes with the given input arguments."""
    raw = subprocess.run(['ffmpeg', '-nostdin', '-v', 'error'] + args + ['-ac', '1', '-ar', '48000', '-f', 's16le',
                          '-'], check=True, stdout=subprocess.PIPE).stdout
    samples = array.array('h')
    samples.frombytes(raw[:len(raw) // 2 * 2])
    return samples


def tone(samples):
    """Frequency (from the rising zero crossings) and RMS level of the middle second."""
    mid = samples[len(samples) // 2 - 24000:len(samples) // 2 + 24000]
    rising = sum(1 for a, b in zip(mid, mid[1:]) if a < 0 <= b)
    rms = (sum(s * s for s in mid) / max(len(mid), 1)) ** 0.5
    return rising * 48000 / max(len(mid), 1), rms


chapters = []
with open(LSDVD) as f:
    for line in f:
        words = line.split()
        if words[:1] == ['chapter'] and words[1] == '0':
            chapters.append(int(words[3]) / 1000.0)
starts = [sum(chapters[:i]) for i in range(len(chapters))]



def probe(path, entries):
    return subprocess.run(['ffprobe', '-v', 'error', '-show_entries', entries, '-of', 'compact=p=0:nk=1', path],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout.strip()


def check_sound(name, path, number, level=0.05):
    """Length as lsdvd's chapter, tone and level as ffmpeg's decode of the stream over it."""
    length = float(probe(path, 'format=duration') or 0)
    check(abs(length - chapters[number]) <= 0.1, '%s: %.3f s, lsdvd %.3f s' % (name, length, chapters[number]))
    ours = tone(pcm(['-i', path]))
    theirs = tone(pcm(['-ss', str(starts[number]), '-t', str(chapters[number]), '-i', VOB, '-map', '0:a:0']))
    check(abs(ours[0] - theirs[0]) < 5, '%s: tone %.1f Hz, ffmpeg %.1f Hz' % (name, ours[0], theirs[0]))
    check(abs(ours[1] - theirs[1]) <= level * theirs[1], '%s: level %.0f, ffmpeg %.0f' % (name, ours[1], theirs[1]))


# The WAV run at CD quality.
with open(os.path.join(OUT, 'files.txt')) as f:
    files = [l.strip() for l in f if l.strip()]
check(len(files) == 2, 'two files: %s' % files)
for name in files:
    path = os.path.join(OUT, 'run', name.replace('\\', os.sep))
    result = probe(path, 'stream=codec_name,sample_rate,channels')
    check(result == 'pcm_s16le|44100|2', '%s: %s' % (name, result))
    check_sound(name, path, int(name.split('-')[0]) - 1)

# The Ogg and MP3 runs with the tags typed in the page (the page's texts are code page 1252):
# each file carries them, its chapter's text as its title.
TITLES = {1: 'Erstes Kapitel', 3: '..\\..\\x:y'}   # dvd_text_data.py
with open(os.path.join(OUT, 'tags.txt'), encoding='cp1252') as f:
    typed = dict(l.rstrip('\n').split('=', 1) for l in f if '=' in l)
with open(os.path.join(OUT, 'encoded.txt'), encoding='cp1252') as f:
    encoded = [l.strip() for l in f if l.strip()]
check(len(encoded) == 4, 'four encoded files: %s' % encoded)
for name in encoded:
    path = os.path.join(OUT, 'run', name.replace('\\', os.sep))
    number = int(os.path.basename(path).split('-')[0])
    codec = 'vorbis' if name.endswith('.ogg') else 'mp3'
    result = probe(path, 'stream=codec_name,sample_rate,channels')
    check(result == codec + '|44100|2', '%s: %s' % (name, result))
    found = {}
    for entries in ('format_tags', 'stream_tags'):
        out = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', entries, '-of', 'default=nw=1', path],
                             stdout=subprocess.PIPE, text=True).stdout
        for line in out.splitlines():
            key, _, value = line.partition('=')
            found[key.split(':')[-1].lower()] = value
    want = dict(typed, title=TITLES.get(number))
    check(all(found.get(k) == v for k, v in want.items()), '%s: tags %s, typed %s' % (name, found, want))
    if codec == 'vorbis':
        rc = subprocess.run(['ogginfo', path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        check(rc.returncode == 0 and 'WARNING' not in rc.stdout, '%s: ogginfo is clean' % name)
    # LAME at 128 kbit/s gives this tone 0.45 dB less (so does ffmpeg's own encode with it).
    check_sound(name, path, number - 1, 0.05 if codec == 'vorbis' else 0.08)

def wav_data(path):
    data = open(path, 'rb').read()
    pos = 12
    while pos + 8 <= len(data):
        size = struct.unpack('<I', data[pos + 4:pos + 8])[0]
        if data[pos:pos + 4] == b'data':
            return data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    return b''


# Every chapter of every title to WAV at 48 kHz, in the order the run wrote them.
with open(os.path.join(OUT, 'acceptance.txt')) as f:
    made = [os.path.join(OUT, 'run', l.strip().replace('\\', os.sep)) for l in f if l.strip()]
made.sort(key=os.path.getmtime)
check(len(made) == 6, 'six chapter files: %s' % made)
first = 0
for number, (kind, count) in enumerate((('AC-3', 3), ('LPCM', 2), ('MP2', 1))):
    joined = b''.join(wav_data(p) for p in made[first:first + count])
    first += count
    vob = os.path.join(BIN, 'dvdform_fx', 'acceptance', 'VIDEO_TS', 'VTS_%02d_1.VOB' % (number + 1))
    ref = subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-i', vob, '-map', '0:a:0', '-f', 's16le', '-ac', '2',
                          '-c:a', 'pcm_s16le', '-'], check=True, stdout=subprocess.PIPE).stdout
    if kind == 'LPCM':
        check(joined == ref, '%s chapters joined: bit for bit the title (%d of %d samples)'
              % (kind, len(joined) // 4, len(ref) // 4))
        continue
    n = min(len(joined), len(ref)) // 2
    a = struct.unpack('<%dh' % n, joined[:2 * n])
    b = struct.unpack('<%dh' % n, ref[:2 * n])
    err = sum((x - y) ** 2 for x, y in zip(a, b))
    snr = 10 * math.log10(sum(v * v for v in b) / err) if err else 200.0
    check(len(joined) == len(ref) and snr >= 70, '%s chapters joined: %d of %d samples, %.1f dB over all (>= 70)'
          % (kind, len(joined) // 4, len(ref) // 4, snr))
sys.exit(1 if failures else 0)
