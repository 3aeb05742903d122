"""The tasks pane's icons (bitmap 201): one 16x16 picture per task number, drawn on magenta in
the colours of the 16-colour palette (the pane's image list shows them as drawn). Each picture
names its task: radio mast, microphone, wave being cut, two discs, arrows between two notes,
disc with a flame, play button, magnifier over a globe, disc with a cross, pen over a label,
disc with an arrow out, cog wheel, eye, question mark, arrows in a circle, and an "i".
Numbers without a task (5, 7, 17, 18) stay empty. Every run gives the same pixels."""
import math

MAGENTA = (255, 0, 255)
PALETTE = {
    ".": MAGENTA,
    "k": (0, 0, 0), "R": (128, 0, 0), "G": (0, 128, 0), "o": (128, 128, 0),
    "n": (0, 0, 128), "p": (128, 0, 128), "t": (0, 128, 128), "s": (192, 192, 192),
    "g": (128, 128, 128), "r": (255, 0, 0), "l": (0, 255, 0), "y": (255, 255, 0),
    "b": (0, 0, 255), "a": (0, 255, 255), "w": (255, 255, 255),
}

# Hand-drawn pictures: 16 rows of 16 palette letters.
DRAWN = {
    0: [  # Internetradio: a mast sending waves
        "................",
        "..n..........n..",
        ".n..n......n..n.",
        ".n.n...rr...n.n.",
        ".n.n..rwwr..n.n.",
        ".n..n.rwwr.n..n.",
        "..n....rr....n..",
        ".......kk.......",
        "......k..k......",
        "......kkkk......",
        ".....k....k.....",
        ".....k.kk.k.....",
        "....k.k..k.k....",
        "....kk....kk....",
        "...k........k...",
        "..kkk......kkk..",
    ],
    1: [  # Audio aufzeichnen: a microphone and the red recording dot
        "................",
        "......kkkk......",
        ".....ksswsk.....",
        ".....kgsssk.....",
        ".....ksgssk.....",
        ".....kgsssk.....",
        "...k.ksgssk.k...",
        "...k.kgsssk.k...",
        "...k..kkkk..k...",
        "....k......k....",
        ".....kkkkkk.....",
        ".......kk.....rr",
        ".......kk....rrr",
        ".....kkkkkk..rrr",
        "....kkkkkkkk..r.",
        "................",
    ],
    2: [  # Audiodateien bearbeiten: a wave on a sheet, cut by scissors
        "kkkkkkkkkkkkk...",
        "kwwwwwwwwwwwk...",
        "kwwwwbwwwwwwk...",
        "kwwwbbwwbwwwk...",
        "kwbwbbwbbwwwk...",
        "kbbbbbbbbbbbk...",
        "kwbwbbwbbwbwk...",
        "kwwwbbwwbwwwk...",
        "kwwwwbwwwwwwk...",
        "kwwwwwwwwwwwk.r.",
        "kkkkkkkkkkkkkr.r",
        "..........g.r..r",
        "...........grr..",
        "..........grr...",
        ".........g..rr..",
        "........g..r..r.",
    ],
    13: [  # Allgemein: a cog wheel
        "................",
        ".......gg.......",
        "...gg.gsgg.gg...",
        "...gsggssggsg...",
        "....gssssssg....",
        "..ggssskksssgg..",
        ".gsssskkkksssg..",
        ".gsssk....ksssg.",
        ".gsssk....ksssg.",
        "..gsssk..ksssg..",
        "..ggssskkssssgg.",
        "....gssssssg....",
        "...gsggssggsg...",
        "...gg.gssg.gg...",
        ".......gg.......",
        "................",
    ],
    14: [  # Ansicht: an eye
        "................",
        "................",
        "................",
        ".....kkkkkk.....",
        "...kkwwwwwwkk...",
        "..kwwwwttwwwwk..",
        ".kwwwwtnnnwwwwk.",
        "kwwwwwtnknwwwwwk",
        "kwwwwwtnnnwwwwwk",
        ".kwwwwwttwwwwwk.",
        "..kwwwwwwwwwwk..",
        "...kkwwwwwwkk...",
        ".....kkkkkk.....",
        "................",
        "................",
        "................",
    ],
    11: [  # Plakdor: a pen over a label
        "...........kk...",
        "..........kyyk..",
        ".........kyyyk..",
        "kkkkkkkkkyyyk...",
        "kwwwwwwkyyykk...",
        "kwrrrwkyyyk.k...",
        "kwrrrkyyyk..k...",
        "kwwwwkyyk...k...",
        "kwbbbkkk.bb.k...",
        "kwwwwkkwwwwwk...",
        "kwbbbbbbbbbwk...",
        "kwwwwwwwwwwwk...",
        "kwbbbbbbbbwwk...",
        "kwwwwwwwwwwwk...",
        "kkkkkkkkkkkkk...",
        "................",
    ],
}


def blank():
    return [["."] * 16 for _ in range(16)]


def put(grid, x, y, c):
    if 0 <= x < 16 and 0 <= y < 16:
        grid[y][x] = c


def disc(grid, cx, cy, r, body="s", ring="g", hole="."):
    """A disc around (cx, cy) (pixel centres at +0.5) with a ring edge and a hole."""
    for y in range(16):
        for x in range(16):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r - 1:
                put(grid, x, y, body)
            elif d <= r:
                put(grid, x, y, ring)
            if d <= 1.3:
                put(grid, x, y, hole)
            elif d <= 2.3:
                put(grid, x, y, "g")


def circle(grid, cx, cy, r, body, ring):
    for y in range(16):
        for x in range(16):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r - 1:
                put(grid, x, y, body)
            elif d <= r:
                put(grid, x, y, ring)


def glyph(grid, x0, y0, rows, c):
    for dy, row in enumerate(rows):
        for dx, ch in enumerate(row):
            if ch == "#":
                put(grid, x0 + dx, y0 + dy, c)


def picture(task):
    if task in DRAWN:
        return [list(row) for row in DRAWN[task]]
    g = blank()
    if task == 3:  # CD Kopieren: two discs, one behind the other
        disc(g, 6, 6, 6)
        disc(g, 10, 10, 6, body="a", ring="t")
    elif task == 4:  # Audio konvertieren: two notes with arrows between them
        glyph(g, 0, 1, ["..##", "..#.", "..#.", "###.", "###."], "n")
        glyph(g, 11, 10, ["..##", "..#.", "..#.", "###.", "###."], "R")
        glyph(g, 5, 2, ["#####..", "######.", "#######", "######.", "#####.."], "G")
        glyph(g, 4, 9, ["..#####", ".######", "#######", ".######", "..#####"], "G")
    elif task == 6:  # CD/DVD erstellen: a disc with a flame
        disc(g, 7, 9, 7)
        glyph(g, 10, 0, ["..#...", "..##..", ".###..", ".####.", "######", "######", ".####."], "r")
        glyph(g, 11, 3, ["..#.", ".##.", ".###", ".##."], "y")
    elif task == 8:  # Player: a play button
        circle(g, 8, 8, 7.5, "G", "k")
        glyph(g, 6, 4, ["#....", "##...", "###..", "####.", "#####", "####.", "###..", "##...", "#...."], "w")
    elif task == 9:  # Online Suche: a magnifier over a globe
        circle(g, 6.5, 6.5, 6, "a", "b")
        for y in range(16):
            for x in range(16):
                if g[y][x] == "a" and (abs(x + 0.5 - 6.5) < 0.6 or abs(y + 0.5 - 6.5) < 0.6 or
                                       abs(math.hypot((x + 0.5 - 6.5) * 2.2, y + 0.5 - 6.5) - 5) < 0.6):
                    g[y][x] = "b"
        for i in range(5):
            put(g, 10 + i, 10 + i, "k")
            put(g, 11 + i, 10 + i, "k")
            put(g, 10 + i, 11 + i, "k")
    elif task == 10:  # Medium löschen: a disc with a red cross
        disc(g, 7, 7, 7)
        for i in range(7):
            for w in (0, 1):
                put(g, 9 + i + w, 9 + i, "r")
                put(g, 15 - i - w, 9 + i, "r")
    elif task == 12:  # Audio auslesen: a disc with an arrow out of it
        disc(g, 6, 7, 6)
        glyph(g, 9, 6, ["..###..", "..###..", "..###..", "#######", ".#####.", "..###..", "...#..."], "G")
    elif task == 15:  # Hilfe: a question mark
        circle(g, 8, 8, 7.5, "b", "n")
        glyph(g, 5, 3, [".####.", "##..##", "....##", "...##.", "..##..", "..##..", "......", "..##..",
                        "..##.."], "w")
    elif task == 16:  # Update: arrows in a circle
        for y in range(16):
            for x in range(16):
                d = math.hypot(x + 0.5 - 8, y + 0.5 - 8)
                a = math.degrees(math.atan2(y + 0.5 - 8, x + 0.5 - 8)) % 360
                if 4.2 <= d <= 6.8 and not (20 <= a <= 60 or 200 <= a <= 240):
                    put(g, x, y, "G")
        glyph(g, 11, 8, ["#####", ".###.", "..#.."], "G")
        glyph(g, 0, 5, ["..#..", ".###.", "#####"], "G")
    elif task == 19:  # Info über: an "i"
        circle(g, 8, 8, 7.5, "b", "n")
        glyph(g, 7, 3, ["##", "##", "..", "##", "##", "##", "##", "##", "##"], "w")
        glyph(g, 6, 12, ["####"], "w")
    return g


def task_icon(task):
    """Rows of (r, g, b) of task number task."""
    return [[PALETTE[c] for c in row] for row in picture(task)]


def task_strip(count=20):
    icons = [task_icon(t) for t in range(count)]
    return [sum((ic[y] for ic in icons), []) for y in range(16)]
