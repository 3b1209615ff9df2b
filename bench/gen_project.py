#!/usr/bin/env python3
"""Writes a deterministic synthetic Xojo text project for benchmarks.

Usage: gen_project.py OUT_DIR [--files N] [--lines N] [--crlf-fraction F] [--seed S]

Files are spread over nested folders with the six project extensions; a
fraction of them use CR LF line ends. The same arguments always give the
same bytes. Prints the number of files, lines and bytes written.
"""
import argparse
import os
import random

EXTS = ["xojo_code"] * 6 + ["xojo_window"] * 3 + ["xojo_menu", "xojo_project", "xojo_toolbar", "xojo_report"]

CODE = [
    "Dim count As Integer = 0",
    "For i As Integer = 0 To items.LastIndex",
    "If value > limit Then",
    "result = result + Str(i)",
    "Return total",
    "Var s As String = \"héllo → wörld\"",
    "Next",
    "Else",
    "Select Case kind",
    "Case 1",
    "x = Max(x, y) // keep the larger",
    "me.Refresh",
]
COMMENTS = ["// update the totals", "' legacy note", "// TODO: tidy", "'"]
STRUCT = ["#tag Method, Flags = &h0", "#tag EndMethod", "End If", "End Sub", "Begin DesktopButton b",
          "End", "Inherits DesktopWindow", "#Tag Instance, Platform = Any"]


BLANKS = ["", "   ", "\t"]


def body(rng, n, code=CODE, comments=COMMENTS, struct=STRUCT, blanks=BLANKS):
    """n lines: 60% code, 15% comments, 15% structural, 10% blank."""
    lines = []
    for _ in range(n):
        r = rng.random()
        indent = " " * (2 * rng.randrange(0, 4))
        if r < 0.60:
            lines.append(indent + rng.choice(code))
        elif r < 0.75:
            lines.append(indent + rng.choice(comments))
        elif r < 0.90:
            lines.append(indent + rng.choice(struct))
        else:
            lines.append(rng.choice(blanks))
    return lines


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--files", type=int, default=2000)
    ap.add_argument("--lines", type=int, default=1_300_000)
    ap.add_argument("--crlf-fraction", type=float, default=0.2)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--folders", type=int, default=40)
    a = ap.parse_args()

    rng = random.Random(a.seed)
    os.makedirs(a.out, exist_ok=True)
    per_file = a.lines // a.files
    extra = a.lines - per_file * a.files
    total_bytes = 0
    crlf_every = round(1 / a.crlf_fraction) if a.crlf_fraction > 0 else 0
    for i in range(a.files):
        folder = os.path.join(a.out, "Module%02d" % (i % a.folders), "Part%d" % (i % 3))
        os.makedirs(folder, exist_ok=True)
        n = per_file + (1 if i < extra else 0)
        eol = "\r\n" if crlf_every and i % crlf_every == 0 else "\n"
        ext = EXTS[i % len(EXTS)]
        text = eol.join(["#tag Class"] + body(rng, max(n - 2, 0)) + ["#tag EndClass"]) + eol
        data = text.encode("utf-8")
        with open(os.path.join(folder, "File%05d.%s" % (i, ext)), "wb") as f:
            f.write(data)
        total_bytes += len(data)
    print("files=%d lines=%d bytes=%d" % (a.files, a.lines, total_bytes))


if __name__ == "__main__":
    main()
