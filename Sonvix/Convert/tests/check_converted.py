#!/usr/bin/env python3
"""Checks what the conversion page wrote (convert_program.sh runs it on its work folder).

Each out/<kind>_<rate>_<channels>[_<kbit/s>] folder holds the four sources converted with
those settings: ffprobe must report the rate, the channels and (MP3, Ogg Vorbis) the nominal
bitrate; the length is within one block (one second) of the source's 3 s; decoded by ffmpeg,
sox finds the 1 kHz tone within 1 % and the source's level within 1 dB. MP3 targets of the
tagged MP3 end in the source's last 128 bytes, no other target carries them (MP3 targets of the
Ogg source get an ID3v1 tag of its comments). The run stopped
with "Nein" left a partial MP3 that ffprobe reads; the one stopped with "Ja" left none. Then
check_ogg_sources_and_tags and check_codings."""
import array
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
    check_codings(work)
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


def samples(path):
    """The file as ffmpeg decodes it to interleaved 16-bit samples (bytes); None when it cannot."""
    out = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "s16le", "-acodec", "pcm_s16le", "-"],
                         capture_output=True)
    return out.stdout if out.returncode == 0 else None


def stretch_tone(path, start, seconds, channel):
    """Rough frequency and RMS amplitude of one channel of a stretch of a WAV file (sox stat)."""
    st = subprocess.run(["sox", path, "-n", "trim", str(start), str(seconds), "remix", str(channel), "stat"],
                        capture_output=True)
    text = st.stderr.decode(errors="replace")
    freq = re.search(r"Rough\s+frequency:\s+(\d+)", text)
    rms = re.search(r"RMS\s+amplitude:\s+([0-9.]+)", text)
    return (int(freq.group(1)) if freq else 0, float(rms.group(1)) if rms else 0.0)


def rms(data):
    """RMS level of 16-bit samples (bytes) as a share of full scale."""
    values = array.array("h", data)
    return (sum(v * v for v in values) / max(len(values), 1)) ** 0.5 / 32768


def check_codings(work):
    """The WAV codings and the chained Ogg Vorbis file (make_codings.sh) converted to 48 kHz
    stereo WAV (out/codings): the float source of that layout sample for sample as ffmpeg decodes
    it; the 2-s mono sources (64-bit float at 22.05 kHz, A-law and mu-law at 8 kHz) 2 s long at
    48 kHz, the same on both channels, at the source's level; the chain (2.5 s of 440 Hz at
    44.1 kHz, then 2.5 s of 1500 Hz at 22.05 kHz) as long as both links at 48 kHz, with each tone
    in its half on both channels. The chain whose second link cannot be read left no target."""
    media = os.path.join(work, "media")
    out = os.path.join(work, "out", "codings")
    for name in ("f32", "f64", "alaw", "mulaw", "chain"):
        path = os.path.join(out, name + ".wav")
        info = probe(path)
        if not info or not info.get("streams"):
            fail("codings/%s.wav: ffprobe cannot read it" % name)
            continue
        st = info["streams"][0]
        if (st.get("codec_name"), int(st.get("sample_rate", 0)), int(st.get("channels", 0))) != ("pcm_s16le", 48000, 2):
            fail("codings/%s.wav: %s, %s Hz, %s channels" % (name, st.get("codec_name"), st.get("sample_rate"),
                                                            st.get("channels")))
            continue
        got = samples(path)
        frames = len(got) // 4
        if name == "f32":
            source = samples(os.path.join(media, name + ".wav"))
            if got != source:
                differ = next((i for i in range(0, min(len(got), len(source)), 2) if got[i:i + 2] != source[i:i + 2]),
                              min(len(got), len(source)))
                fail("codings/%s.wav: %d frames, the source %d; first difference at sample %d" %
                     (name, frames, len(source) // 4, differ // 2))
        elif name == "chain":
            if frames != 5 * 48000:
                fail("codings/chain.wav: %d frames, not %d" % (frames, 5 * 48000))
            for start, hz in ((0.5, 440), (3.0, 1500)):
                for channel in (1, 2):
                    freq, level = stretch_tone(path, start, 1.5, channel)
                    if abs(freq - hz) > hz / 100:
                        fail("codings/chain.wav: %d Hz from %.1f s on channel %d, not %d Hz" % (freq, start, channel, hz))
                    if abs(db(level, 0.5 / 2 ** 0.5)) > 1.0:
                        fail("codings/chain.wav: level %.2f dB from the tone's from %.1f s on channel %d" %
                             (db(level, 0.5 / 2 ** 0.5), start, channel))
        else:
            if frames != 2 * 48000:
                fail("codings/%s.wav: %d frames, not %d" % (name, frames, 2 * 48000))
            both = array.array("h", got)
            if both[0::2] != both[1::2]:
                fail("codings/%s.wav: the channels differ" % name)
            level = db(rms(got), rms(samples(os.path.join(media, name + ".wav"))))
            if abs(level) > 1.0:
                fail("codings/%s.wav: level %.2f dB from the source's" % (name, level))
    if os.path.exists(os.path.join(out, "badlink.wav")):
        fail("codings/badlink.wav: a target of a chain whose second link cannot be read")

if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
