#!/usr/bin/env python3
"""Checks an audio disc the disc library wrote (disc.bin + disc.cue in a folder) against its
sources: burn_audio_check.py <folder> <source> ... --pregap <frames>

Each track, read from disc.bin with sox as raw 16-bit stereo at 44.1 kHz from its INDEX 01,
must be the source's CD audio: sox's conversion of a WAV file (mpg123's decoding of an MP3
file). CD audio sources and 44.1 kHz stereo MP3 files (against mpg123's gapless decoding) must
come out bit for bit; other rates and sample sizes through two different resamplers within
40 dB of each other, and other MP3 files within 40 dB after the decoders' delays are lined up. After the audio the track's last sector holds zeros; before a
track after the first there is a pause of the given frames of silence (none for 0)."""
import array
import os
import subprocess
import sys

SECTOR = 2352


def cue_tracks(path):
    """[(index00 or None, index01)] in sectors."""
    tracks = []
    for line in open(path, encoding="latin-1"):
        words = line.split()
        if words[:1] == ["TRACK"]:
            tracks.append([None, None])
        elif words[:1] == ["INDEX"]:
            m, s, f = (int(x) for x in words[2].split(":"))
            tracks[-1][0 if words[1] == "00" else 1] = (m * 60 + s) * 75 + f
    return tracks


def samples(data):
    a = array.array("h")
    a.frombytes(data[: len(data) // 2 * 2])
    return a


def reference(source):
    if source.lower().endswith(".mp3"):
        cmd = ["mpg123", "-q", "-s", "-r", "44100", "--stereo", source]
    else:
        cmd = ["sox", "-D", source, "-t", "raw", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-L", "-"]
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout


def mp3_is_cd_audio(path):
    """True when the MP3 file's first frame is MPEG-1 layer III at 44.1 kHz in two channels."""
    data = open(path, "rb").read(1 << 20)
    pos = 0
    if data[:3] == b"ID3":
        pos = 10 + (data[6] << 21 | data[7] << 14 | data[8] << 7 | data[9])
    while pos + 4 <= len(data):
        if data[pos] == 0xFF and data[pos + 1] & 0xE0 == 0xE0:
            version, layer = (data[pos + 1] >> 3) & 3, (data[pos + 1] >> 1) & 3
            rate, mode = (data[pos + 2] >> 2) & 3, data[pos + 3] >> 6
            return version == 3 and layer == 1 and rate == 0 and mode != 3
        pos += 1
    return False


def read_track(binary, start, sectors):
    """The track's bytes as sox reads them from the disc image."""
    cmd = ["sox", "-t", "raw", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-L", binary,
           "-t", "raw", "-", "trim", "%ds" % (start * SECTOR // 4), "%ds" % (sectors * SECTOR // 4)]
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout


def onset(x, level=1000):
    for i, v in enumerate(x):
        if abs(v) > level:
            return i // 2 * 2
    return 0


def best_lag(ours, ref):
    """The shift (whole frames, in samples) that lines the two up best, near their onsets."""
    guess = onset(ours) - onset(ref)
    best, best_err = guess, None
    for lag in range(guess - 200, guess + 202, 2):
        err = 0
        for i in range(0, 20000, 11):
            a = i + max(lag, 0)
            b = i + max(-lag, 0)
            if a < len(ours) and b < len(ref):
                err += (ours[a] - ref[b]) ** 2
        if best_err is None or err < best_err:
            best, best_err = lag, err
    return best


def snr(ours, ref, lag):
    """Signal-to-difference ratio in dB with ours shifted by lag samples (whole frames)."""
    sig = err = 0
    n = min(len(ours) - max(lag, 0), len(ref) - max(-lag, 0))
    for i in range(0, n, 7):  # every 7th sample is plenty for a tone
        a = ours[i + max(lag, 0)]
        b = ref[i + max(-lag, 0)]
        sig += b * b
        err += (a - b) * (a - b)
    if err == 0:
        return 200.0
    import math
    return 10 * math.log10(sig / err)


def main():
    args = sys.argv[1:]
    pregap = int(args[args.index("--pregap") + 1])
    folder, sources = args[0], args[1:args.index("--pregap")]
    binary = os.path.join(folder, "disc.bin")
    tracks = cue_tracks(os.path.join(folder, "disc.cue"))
    size = os.path.getsize(binary) // SECTOR
    ok = True
    if len(tracks) != len(sources):
        print("%s: %d tracks, %d sources" % (folder, len(tracks), len(sources)))
        return 1
    for i, (source, (idx0, idx1)) in enumerate(zip(sources, tracks)):
        end = size if i + 1 == len(tracks) else (tracks[i + 1][0] if tracks[i + 1][0] is not None else tracks[i + 1][1])
        ours = read_track(binary, idx1, end - idx1)
        ref = reference(source)
        name = os.path.basename(source)
        # The pause before the track.
        if i > 0 and pregap:
            if idx0 is None or idx1 - idx0 != pregap:
                print("%s: pause %s..%s, want %d frames" % (name, idx0, idx1, pregap))
                ok = False
            elif any(read_track(binary, idx0, pregap)):
                print("%s: the pause is not silent" % name)
                ok = False
        elif i > 0 and idx0 is not None:
            print("%s: a pause where none belongs" % name)
            ok = False
        exact = source.lower().endswith(".mp3") and mp3_is_cd_audio(source) or source.lower().endswith(".wav") and "44100" in subprocess.run(
            ["soxi", "-r", source], stdout=subprocess.PIPE, text=True).stdout and subprocess.run(
            ["soxi", "-b", source], stdout=subprocess.PIPE, text=True).stdout.strip() == "16"
        padded = (len(ref) + SECTOR - 1) // SECTOR * SECTOR
        if exact:
            if ours != ref + bytes(padded - len(ref)):
                print("%s: the track differs from the source (%d bytes, want %d)" % (name, len(ours), padded))
                ok = False
            continue
        a, b = samples(ours), samples(ref)
        # An MP3 decoder's output starts after the decoder's and the encoder's delays.
        lag = best_lag(a, b) if source.lower().endswith(".mp3") else 0
        quality = snr(a, b, lag)
        # All of the source's sound is there, and after it at most a second of near silence.
        end = len(b) + lag
        tail = a[end + 2 * 1152:] if end >= 0 else a
        length_ok = len(a) >= end and len(a) - end <= 2 * 44100 and max((abs(v) for v in tail), default=0) < 64
        print("%s: %d bytes (source %d), lag %d samples, %.1f dB" % (name, len(ours), len(ref), lag, quality))
        if quality < 40 or not length_ok:
            print("%s: not the source's sound" % name)
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
