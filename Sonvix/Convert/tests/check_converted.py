#!/usr/bin/env python3
"""Checks what the conversion page wrote (convert_program.sh runs it on its work folder).

Each out/<kind>_<rate>_<channels>[_<kbit/s>] folder holds the four sources converted with
those settings: ffprobe must report the rate, the channels and (MP3, Ogg Vorbis) the nominal
bitrate; the length is within one block (one second) of the source's 3 s; decoded by ffmpeg,
sox finds the 1 kHz tone within 1 % and the source's level within 1 dB. MP3 targets of the
tagged MP3 end in the source's last 128 bytes, no other target carries them (MP3 targets of the
Ogg source get an ID3v1 tag of its comments). The run stopped
with "Nein" left a partial MP3 that ffprobe reads; the one stopped with "Ja" left none. Then
check_ogg_sources_and_tags."""
import json
import os
import re
import subprocess
import sys

SOURCES = ["sine44s", "sine22m", "tagged", "comments"]
failures = []


def fail(text):
    failures.append(text)
    print("FAIL:", text)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-print_format", "json", "-show_streams", "-show_format", path],
                         capture_output=True, text=True)
    if out.returncode != 0:
        return None
    return json.loads(out.stdout)


def tone(path):
    """Rough frequency and RMS amplitude of the decoded file's first channel (sox stat on
    ffmpeg's WAV; over two channels sox's frequency estimate is no frequency)."""
    dec = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "wav", "-"], capture_output=True)
    st = subprocess.run(["sox", "-t", "wav", "-", "-n", "remix", "1", "stat"], input=dec.stdout, capture_output=True)
    text = st.stderr.decode(errors="replace")
    freq = re.search(r"Rough\s+frequency:\s+(\d+)", text)
    rms = re.search(r"RMS\s+amplitude:\s+([0-9.]+)", text)
    return (int(freq.group(1)) if freq else 0, float(rms.group(1)) if rms else 0.0)


def db(a, b):
    import math
    return 20 * math.log10(max(a, 1e-9) / max(b, 1e-9))


def main(work):
    media = os.path.join(work, "media")
    out = os.path.join(work, "out")
    tagged_tail = open(os.path.join(media, "tagged.mp3"), "rb").read()[-128:]
    levels = {s: tone(os.path.join(media, s + (".mp3" if s == "tagged" else ".ogg" if s == "comments" else ".wav")))[1]
              for s in SOURCES}
    cases = 0
    for folder in sorted(os.listdir(out)):
        m = re.fullmatch(r"(mp3|ogg|wav)_(\d+)_(\d)(?:_(\d+))?", folder)
        if not m:
            continue
        kind, rate, channels, kbps = m.group(1), int(m.group(2)), int(m.group(3)), m.group(4)
        for source in SOURCES:
            path = os.path.join(out, folder, source + "." + kind)
            name = folder + "/" + source + "." + kind
            info = probe(path)
            if not info or not info.get("streams"):
                fail(name + ": ffprobe cannot read it")
                continue
            cases += 1
            st = info["streams"][0]
            if int(st.get("sample_rate", 0)) != rate:
                fail("%s: rate %s, not %d" % (name, st.get("sample_rate"), rate))
            if int(st.get("channels", 0)) != channels:
                fail("%s: %s channels, not %d" % (name, st.get("channels"), channels))
            if kbps and int(st.get("bit_rate", 0)) != int(kbps) * 1000:
                fail("%s: bitrate %s, not %s000" % (name, st.get("bit_rate"), kbps))
            seconds = float(info["format"].get("duration", 0))
            if abs(seconds - 3.0) > 1.0:
                fail("%s: %.3f s, not 3 s within one block" % (name, seconds))
            freq, rms = tone(path)
            if abs(freq - 1000) > 10:
                fail("%s: tone at %d Hz" % (name, freq))
            if abs(db(rms, levels[source])) > 1.0:
                fail("%s: level %.2f dB from the source's" % (name, db(rms, levels[source])))
            tail = open(path, "rb").read()[-128:]
            if kind == "mp3" and source == "tagged":
                if tail != tagged_tail:
                    fail(name + ": the source's ID3v1 tag is not its last 128 bytes")
            elif kind == "mp3" and source == "comments":
                # The Vorbis comments the list shows become the MP3 target's tags.
                if tail[:3] != b"TAG" or not tail[3:].startswith(b"Ogg Titel"):
                    fail(name + ": no ID3v1 tag with the source's title")
            elif tail[:3] == b"TAG":
                fail(name + ": carries an ID3v1 tag it should not")
    if cases < 20:
        fail("only %d converted files checked" % cases)
    partial = os.path.join(out, "stop_Nein", "long.mp3")
    info = probe(partial)
    if not info:
        fail("stop_Nein/long.mp3: ffprobe cannot read the kept partial file")
    else:
        seconds = float(info["format"].get("duration", 0))
        if not 0.5 < seconds < 899.0:
            fail("stop_Nein/long.mp3: %.2f s is not a partial file" % seconds)
    if os.path.exists(os.path.join(out, "stop_Ja", "long.mp3")):
        fail("stop_Ja/long.mp3: still there after Ja")
    print("%d converted files checked" % cases)
    check_ogg_sources_and_tags(work)
    return 1 if failures else 0


def decoded_frames(command):
    out = subprocess.run(command, capture_output=True)
    return len(out.stdout) // 4 if out.returncode == 0 else -1


def mediainfo(path, field):
    out = subprocess.run(["mediainfo", "--Inform=General;%" + field + "%", path], capture_output=True, text=True)
    return out.stdout.strip()


def check_ogg_sources_and_tags(work):
    """The Ogg Vorbis source made by ffmpeg, converted to WAV, MP3 and Ogg Vorbis: each as long as
    oggdec decodes the source, to the sample. The MP3 source with only an ID3v2 tag: its MP3 and
    Ogg Vorbis targets carry its title, artist and album (mediainfo)."""
    out = os.path.join(work, "out")
    expect = dict(line.split() for line in open(os.path.join(work, "media", "expect.txt")))
    frames = int(expect["ogg_frames"])
    got = {
        "wav": decoded_frames(["sox", os.path.join(out, "oggsrc_wav", "ffmpeg.wav"), "-t", "raw", "-"]),
        "mp3": decoded_frames(["mpg123", "-q", "-s", os.path.join(out, "oggsrc_mp3", "ffmpeg.mp3")]),
        "ogg": decoded_frames(["oggdec", "-Q", "-R", "-o", "-", os.path.join(out, "oggsrc_ogg", "ffmpeg.ogg")]),
    }
    for kind, n in got.items():
        if n != frames:
            fail("ffmpeg.ogg to %s: %d frames, oggdec decodes %d of the source" % (kind, n, frames))
    for kind in ("mp3", "ogg"):
        path = os.path.join(out, "tags_" + kind, "id3v2." + kind)
        tags = (mediainfo(path, "Title"), mediainfo(path, "Performer"), mediainfo(path, "Album"))
        if tags != ("Zweiter Titel", "Zweiter Autor", "Ein Album"):
            fail("%s: tags %r" % (path, tags))


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
