#!/usr/bin/env python3
"""Authors the DVD-Video test folders (make_dvd_fixtures.sh), lists each with our
reader (DvdNavDump.exe under Wine) and with `lsdvd -x`, and compares titles, chapters,
durations, video, audio and sub-picture attributes, the palette and the selection.

    compare_with_lsdvd.py <fixture folder> <DvdNavDump.exe>
"""
import ast
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("SV_SOURCE_DIR", os.path.abspath(os.path.join(HERE, "../../..")))
WINE_RUN = os.path.join(SOURCE, "scripts", "wine-run.sh")

CODING = {0: "ac3", 2: "mpeg1", 3: "mpeg2ext", 4: "lpcm", 6: "dts"}
FPS = {1: 25.0, 2: 30.0, 4: 29.97}
TOLERANCE = 15000  # lsdvd prints milliseconds: 1.5 ms in 100-ns units

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def winpath(p):
    return "Z:" + p.replace("/", "\\")


def lsdvd(folder):
    out = subprocess.run(["lsdvd", "-x", "-Oy", folder], capture_output=True, text=True, check=True).stdout
    return ast.literal_eval(out[out.index("lsdvd = ") + len("lsdvd = "):])


def ours(dump_exe, folder, name):
    out = os.path.join(os.path.dirname(folder), name + ".json")
    if os.path.exists(out):
        os.remove(out)
    nav = os.path.join(folder, "VIDEO_TS", "VIDEO_TS.IFO")
    r = subprocess.run([WINE_RUN, dump_exe, winpath(nav), winpath(out)], capture_output=True, text=True)
    if r.returncode != 0 or not os.path.exists(out):
        sys.exit(f"{name}: DvdNavDump failed ({r.returncode}): {r.stdout}{r.stderr}")
    with open(out) as f:
        return json.load(f)


def compare(name, ref, got):
    tracks = ref["track"]
    titles = got["titles"]
    check(got["open"] == 0, f"{name}: open result {got['open']}")
    check(got["vmg"] == 1, f"{name}: management file not read")
    check(len(titles) == len(tracks), f"{name}: {len(titles)} titles, lsdvd {len(tracks)}")
    check(got["current"] == ref["longest_track"] - 1,
          f"{name}: selected title {got['current']}, lsdvd's longest {ref['longest_track'] - 1}")
    for i, (t, o) in enumerate(zip(tracks, titles)):
        w = f"{name} title {i}"
        check(o["vts"] == t["vts"], f"{w}: title set {o['vts']} != {t['vts']}")
        check(abs(o["duration"] - round(t["length"] * 1e7)) <= TOLERANCE,
              f"{w}: duration {o['duration']} != {t['length']} s")
        check(abs(FPS.get(o["rate"], 0) - t["fps"]) < 0.01, f"{w}: rate code {o['rate']} vs {t['fps']} fps")
        v = o["video"]
        fmt = "PAL" if v["fps"] == 25.0 else "NTSC"
        check(fmt == t["format"], f"{w}: format {fmt} != {t['format']}")
        check((v["width"], v["height"]) == (t["width"], t["height"]), f"{w}: picture {v['width']}x{v['height']}")
        check(v["aspect"] == t["aspect"], f"{w}: aspect {v['aspect']} != {t['aspect']}")
        check(o["angles"] == t["angles"], f"{w}: angles {o['angles']} != {t['angles']}")
        # Chapters: lengths, and together the title's duration.
        ch = t["chapter"]
        check(len(o["chapters"]) == len(ch), f"{w}: {len(o['chapters'])} chapters, lsdvd {len(ch)}")
        for k, (c, d) in enumerate(zip(ch, o["chapters"])):
            check(abs(d - round(c["length"] * 1e7)) <= TOLERANCE, f"{w} chapter {k}: {d} != {c['length']} s")
        check(abs(sum(o["chapters"]) - o["duration"]) <= TOLERANCE * len(ch),
              f"{w}: chapters add up to {sum(o['chapters'])}, title {o['duration']}")
        # Audio streams.
        check(len(o["audio"]) == len(t["audio"]), f"{w}: {len(o['audio'])} audio streams, lsdvd {len(t['audio'])}")
        for k, (a, b) in enumerate(zip(t["audio"], o["audio"])):
            check(b["lang"] == a["langcode"], f"{w} audio {k}: language {b['lang']} != {a['langcode']}")
            check(CODING.get(b["coding"]) == a["format"].strip(), f"{w} audio {k}: coding {b['coding']} != {a['format']}")
            check(b["channels"] == a["channels"], f"{w} audio {k}: channels {b['channels']} != {a['channels']}")
            check(b["streamid"] == int(a["streamid"], 16), f"{w} audio {k}: stream id {b['streamid']:#x} != {a['streamid']}")
        # Sub-pictures.
        check(len(o["subp"]) == len(t["subp"]), f"{w}: {len(o['subp'])} sub-pictures, lsdvd {len(t['subp'])}")
        for k, (a, b) in enumerate(zip(t["subp"], o["subp"])):
            check(b["lang"] == a["langcode"], f"{w} sub-picture {k}: language {b['lang']} != {a['langcode']}")
            check(b["streamid"] == int(a["streamid"], 16), f"{w} sub-picture {k}: stream id {b['streamid']:#x}")
        check(o["palette"] == [p.lower() for p in t["palette"]], f"{w}: palette {o['palette']} != {t['palette']}")
        # Size: the cells' sectors.
        sectors = sum(c["last_sector"] - c["first_sector"] + 1 for c in t["cell"])
        check(o["size"] == sectors * 2048, f"{w}: size {o['size']} != {sectors} sectors")
    # The selected title's cells open and read as one stream.
    sel = titles[got["current"]] if 0 <= got["current"] < len(titles) else None
    check(got["build"] == 0, f"{name}: cell list build result {got['build']}")
    check(sel is not None and got["dense"] == sel["size"] == got["selection_size"],
          f"{name}: dense stream {got['dense']} bytes, selection {got['selection_size']}")
    check(sel is not None and got["selection_duration"] == sel["duration"], f"{name}: selection duration")


def main():
    fixtures, dump_exe = os.path.abspath(sys.argv[1]), sys.argv[2]
    subprocess.run(["bash", os.path.join(HERE, "make_dvd_fixtures.sh"), fixtures], check=True)
    summary = []
    for name in ("pal", "ntsc"):
        folder = os.path.join(fixtures, name)
        ref, got = lsdvd(folder), ours(dump_exe, folder, name)
        compare(name, ref, got)
        summary.append(f"{name}: {len(got['titles'])} titles, longest {got['current']}")
    for f in failures:
        print("FAIL", f)
    print("; ".join(summary))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
