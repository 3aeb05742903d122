#!/usr/bin/env python3
"""Writes a seed label document for fuzzing: every object kind on one part, a background."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "codec"))
import label_codec as codec  # noqa: E402

p = codec.new_props()
rtf = [b"{\\rtf1\\ansi ", b"Hallo}"]
inner = {"props": p, "rect": (0, 0, 10, 10), "generated": 0, "typeField": 5, "rtf_pieces": rtf}
objects = [(3, {"props": p, "rect": (1, 2, 3, 4)}), (4, {"props": p, "rect": (1, 2, 3, 4)}),
           (5, {"props": p, "rect": (1, 2, 3, 4), "rtf_pieces": rtf}),
           (6, {"props": p, "rect": (1, 2, 3, 4), "inner": inner}), (7, {"props": p, "rect": (4, 3, 2, 1)}),
           (8, {"props": dict(p, text=b"a.jpg"), "rect": (1, 2, 3, 4)}), (99, None),
           (10, {"props": p, "rect": (1, 2, 3, 4)})]
parts = [{"background": {"props": p, "rect": (100, 100, 2500, 2500)}, "objects": objects}, {}, {}, {}]
open(sys.argv[1], "wb").write(codec.encode_document(parts))
