#!/usr/bin/env python3
"""Checks the sound recorder's files against the manifest the program test wrote: each file
has its format's rate and channels (ffprobe), holds the fed 1 kHz tone within 1 % at -6 dBFS
within 1 dB (sox), and lasts as long as the recording ran: between the shortest and the
longest length the manifest gives (what the clicks and the program's answers to them, or the
half-second schedule check, allow), with 0.3 s to spare; a timed recording (one length given)
holds exactly the samples of its length. check_recorded.py <work folder>"""
import json
import math
import os
import subprocess
import sys

FORMATS = {".wav": ("pcm_s16le", 44100, 2), ".mp3": ("mp3", 44100, 2), ".ogg": ("vorbis", 44100, 2)}


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", path],
                         capture_output=True, text=True, check=True).stdout
    info = json.loads(out)
    s = info["streams"][0]
    return s["codec_name"], int(s["sample_rate"]), int(s["channels"]), float(info["format"]["duration"])


def decoded_frames(path):
    # What a decoder gives (ffmpeg drops an MP3's encoder delay and padding as its header says,
    # and an Ogg stream's samples past its last granule position).
    pcm = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", "2", "-"], capture_output=True,
                         check=True).stdout
    return len(pcm) // 4


def tone(path):
    # The left channel after its first 0.3 s (decoded by ffmpeg): the frequency sox finds and
    # the level.
    wav = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "wav", "-"], capture_output=True, check=True).stdout
    res = subprocess.run(["sox", "-t", "wav", "-", "-n", "trim", "0.3", "remix", "1", "stat"], input=wav,
                         capture_output=True)
    res.stderr = res.stderr.decode(errors="replace")
    stat = {}
    for line in res.stderr.splitlines():
        if ":" in line:
            k, v = line.split(":", 1)
            try:
                stat[k.strip()] = float(v.split()[0])
            except (ValueError, IndexError):
                pass
    return stat.get("Rough   frequency"), stat.get("Maximum amplitude"), stat.get("RMS     amplitude")


def main():
    root = sys.argv[1]
    wanted = {}
    for line in open(os.path.join(root, "manifest.txt")):
        name, shortest, longest = line.split()
        wanted[name] = (float(shortest), float(longest))
    failures = 0
    for name, seconds in wanted.items():
        path = os.path.join(root, "out", name)
        codec, rate, channels, duration = probe(path)
        want = FORMATS[os.path.splitext(name)[1]]
        problems = []
        if (codec, rate, channels) != want:
            problems.append(f"format {codec} {rate} Hz {channels} ch, expected {want}")
        if seconds[0] < 0:
            # A run too short for the tone: complete, and no longer than it ran.
            if duration > seconds[1] + 0.3:
                problems.append(f"length {duration:.3f} s, ran at most {seconds[1]:.3f} s")
            print(f"{name}: {codec} {rate} Hz {channels} ch, {duration:.3f} s (ran at most {seconds[1]:.3f} s)"
                  + ("" if not problems else "  FAIL: " + "; ".join(problems)))
            failures += bool(problems)
            continue
        freq, peak, rms = tone(path)
        level = 20 * math.log10(rms * math.sqrt(2)) if rms else -999
        if freq is None or abs(freq - 1000) > 10:
            problems.append(f"frequency {freq}")
        if abs(level + 6) > 1:
            problems.append(f"level {level:.2f} dBFS")
        # A timed recording (one length) ends at its length to the sample: the decoded
        # sample frames count.
        if seconds[0] == seconds[1]:
            frames, want = decoded_frames(path), round(seconds[0] * 44100)
            duration = frames / 44100
            if frames != want:
                problems.append(f"{frames} samples, timed for {want}")
        elif not seconds[0] - 0.3 <= duration <= seconds[1] + 0.3:
            problems.append(f"length {duration:.3f} s, recorded for {seconds[0]:.3f} to {seconds[1]:.3f} s")
        print(f"{name}: {codec} {rate} Hz {channels} ch, {duration:.3f} s (ran {seconds[0]:.3f} to {seconds[1]:.3f} s), "
              f"{freq} Hz, {level:.2f} dBFS" + ("" if not problems else "  FAIL: " + "; ".join(problems)))
        failures += bool(problems)
    expected = {"rec_s0.wav", "rec_s0.mp3", "rec_s0.ogg", "quick.wav", "quick.mp3", "quick.ogg", "planned.mp3", "voll/voll.wav", "voll/rest.wav",
                "second_click.wav", "second_key.wav", "double_click.wav", "closed_altf4.wav", "closed_button.mp3"}
    missing = expected - set(wanted)
    if missing:
        print("missing recordings:", sorted(missing))
        failures += 1
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
