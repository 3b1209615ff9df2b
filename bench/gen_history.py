#!/usr/bin/env python3
"""Builds a git repository of a Xojo project with a history: files edited,
added, deleted and renamed, LF and CR LF files, a side branch merged, in
a deterministic order (a seed). Commits are written with git fast-import,
so thousands take seconds. A link and a submodule entry stand in the tree
from the middle of the history on; an executable project file loses its
executable bit, and a file under Modules/ moves out of it.

Usage: gen_history.py REPO [--files N] [--commits N] [--seed N]
"""
import argparse
import random
import subprocess
import sys
from pathlib import Path

STATEMENTS = [
    "x = x + 1", "If a > b Then", "End If", "// a comment", "' another comment", "",
    "Var s As String = \"h\u00e9llo\"", "For i As Integer = 0 To 10", "Next", "Return value",
    "#tag Method, Flags = &h0", "#tag EndMethod", "Begin DesktopButton B1", "End",
]


def body(rng, lines):
    text = "\n".join(rng.choice(STATEMENTS) for _ in range(lines)) + "\n"
    return text.replace("\n", "\r\n") if rng.random() < 0.2 else text


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("repo")
    ap.add_argument("--files", type=int, default=20)
    ap.add_argument("--commits", type=int, default=40)
    ap.add_argument("--seed", type=int, default=7)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    repo = Path(args.repo)
    subprocess.run(["git", "init", "-q", "-b", "main", str(repo)], check=True)
    exts = [".xojo_code", ".xojo_window", ".xojo_menu", ".XOJO_CODE", ".txt"]
    files = {}
    out = []
    mark = 0
    when = 1700000000

    def commit(branch, message, changes, parents=()):
        nonlocal mark, when
        mark += 1
        when += 3600
        out.append(f"commit refs/heads/{branch}\nmark :{mark}\n")
        out.append(f"committer Gen <gen@example.com> {when} +0000\n")
        data = message.encode()
        out.append(f"data {len(data)}\n{message}\n")
        for i, p in enumerate(parents):
            out.append(("from" if i == 0 else "merge") + f" :{p}\n")
        for op, path, content in changes:
            if op in ("M", "X"):
                raw = content.encode()
                mode = "100755" if op == "X" else "100644"
                out.append(f"M {mode} inline {path}\ndata {len(raw)}\n")
                out.append(raw.decode() + "\n")
            elif op == "L":
                out.append(f"M 120000 inline {path}\ndata {len(content.encode())}\n{content}\n")
            elif op == "S":
                out.append(f"M 160000 {content} {path}\n")
            else:
                out.append(f"D {path}\n")
        return mark

    changes = []
    for i in range(args.files):
        folder = rng.choice(["", "Windows/", "Modules/Util/", "Vendor/"])
        path = f"{folder}File{i}{rng.choice(exts)}"
        files[path] = body(rng, rng.randint(3, 40))
        changes.append(("M", path, files[path]))
    # Kept apart from the random edits: a file that moves out of Modules/,
    # and an executable one.
    mover = body(rng, 12)
    tool = body(rng, 9)
    changes.append(("M", "Modules/Util/Mover.xojo_code", mover))
    changes.append(("X", "Modules/Tool.xojo_code", tool))
    last = commit("main", "first", changes)
    side_base = None
    for c in range(1, args.commits):
        changes = []
        roll = rng.random()
        paths = sorted(files)
        if roll < 0.5 and paths:
            p = rng.choice(paths)
            files[p] = body(rng, rng.randint(1, 50))
            changes.append(("M", p, files[p]))
        elif roll < 0.65:
            p = f"Added{c}{rng.choice(exts)}"
            files[p] = body(rng, rng.randint(1, 30))
            changes.append(("M", p, files[p]))
        elif roll < 0.8 and len(paths) > 3:
            p = rng.choice(paths)
            del files[p]
            changes.append(("D", p, None))
        elif paths:
            p = rng.choice(paths)
            q = "Renamed/" + p.replace("/", "_")
            files[q] = files.pop(p)
            changes.append(("D", p, None))
            changes.append(("M", q, files[q]))
        if c == args.commits // 4:
            changes.append(("D", "Modules/Util/Mover.xojo_code", None))
            changes.append(("M", "Moved/Mover.xojo_code", mover))
        if c == args.commits // 5:
            changes.append(("M", "Modules/Tool.xojo_code", tool))
        if c == args.commits // 2:
            changes.append(("L", "Link.xojo_code", "File0.xojo_code"))
            changes.append(("S", "External", "1" * 40))
        if c == args.commits // 3:
            side_base = last
        if side_base is not None and c == args.commits // 3 + 3:
            # A side branch with two commits, merged.
            s1 = commit("side", "side one", [("M", "Side.xojo_code", "x = 1\n' side\n")], (side_base,))
            s2 = commit("side", "side two", [("M", "Side.xojo_code", "x = 1\ny = 2\n' side\n")], (s1,))
            files["Side.xojo_code"] = "x = 1\ny = 2\n' side\n"
            last = commit("main", f"merge {c}", changes, (last, s2))
            continue
        last = commit("main", f"change {c}", changes, (last,))
    stream = "".join(out).encode()
    subprocess.run(["git", "-C", str(repo), "fast-import", "--quiet"], input=stream, check=True)
    subprocess.run(["git", "-C", str(repo), "reset", "-q", "--hard", "main"], check=True)


if __name__ == "__main__":
    sys.exit(main())
