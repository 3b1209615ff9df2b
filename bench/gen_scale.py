#!/usr/bin/env python3
"""Scale fixtures for the benchmarks, and an independent reference count.

Usage:
  gen_scale.py many OUT_DIR [--files N] [--folders N]
      N small project files spread evenly over N folders.
  gen_scale.py deep OUT_DIR [--depth N] [--name PATTERN]
      folders nested N deep, with a project file at several depths.
  gen_scale.py big OUT_DIR [--mb N]
      one project file of about N MB: mixed Xojo lines, a byte-order mark,
      stretches with CR LF ends, non-ASCII text and one very long line.
  gen_scale.py longname OUT_DIR
      a project file whose name is exactly 255 bytes of UTF-8 (multi-byte
      characters, ".xojo_code" extension), inside a folder of the same length.
  gen_scale.py badnames OUT_DIR
      names that are not valid UTF-8 (Latin-1 bytes, lone continuation
      bytes), as project files and as a folder holding project files.
  gen_scale.py count FOLDER
      walks FOLDER like the program does and counts every project file with
      a plain Python rendering of the counting rule; prints
      "files=N code=N comment=N total=N".

The same arguments always give the same bytes. Generators print what they
wrote as "files=N bytes=N".
"""
import argparse
import collections
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_project as base  # noqa: E402  (the benchmark project's line pools)

EXTS = base.EXTS
PROJECT_EXTS = set(EXTS)

# The benchmark project's lines, then lines that sit on the rule's edges.
CODE = base.CODE + [
    "Var label As String = \"日本語のラベル\"",
    "endTime = System.Microseconds",        # code: "end" prefix is structural
    "Beginning = 1",                         # code: not "Begin "
    "Inherits",                              # structural? no: "Inherits " needs the space
    "implementsList.Add(x)",
    "\u00a0\u00a0Return nil",                # no-break spaces trimmed
    "\u3000// ideographic space before a comment",
    "\ufeffx = 1",                           # a BOM inside the file is a character
    "#if TargetWindows",
    "Inheritſ Foo",                           # long s folds to s
]
COMMENTS = base.COMMENTS + ["//", "  // indented", "'réglé"]
STRUCT = base.STRUCT + ["Implements Printable", "END SELECT", "BEGIN Toolbar t"]
BLANKS = ["", "   ", "\t", "\u2003", "\x0b\x0c", "\u2028", "\u0085"]


def body(rng, n):
    return base.body(rng, n, CODE, COMMENTS, STRUCT, BLANKS)


def file_text(rng, n, eol):
    return (eol.join(["#tag Class"] + body(rng, max(n - 2, 0)) + ["#tag EndClass"]) + eol).encode("utf-8")


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return len(data)


def gen_many(a):
    rng = random.Random(a.seed)
    per_folder = a.files // a.folders
    total = 0
    written = 0
    for d in range(a.folders):
        folder = os.path.join(a.out, "Group%02d" % (d // 100), "Folder%04d" % d)
        os.makedirs(folder, exist_ok=True)
        count = per_folder + (1 if d < a.files - per_folder * a.folders else 0)
        for i in range(count):
            eol = "\r\n" if (written % 5) == 0 else "\n"
            ext = EXTS[written % len(EXTS)]
            total += write(os.path.join(folder, "Item%03d.%s" % (i, ext)), file_text(rng, 8 + rng.randrange(30), eol))
            written += 1
    print("files=%d bytes=%d" % (written, total))


def gen_deep(a):
    rng = random.Random(a.seed)
    depths = sorted({1, 2, 10, 50, 100, 150, 200, 250, a.depth - 1, a.depth})
    folder = a.out
    files = total = 0
    for level in range(1, a.depth + 1):
        folder = os.path.join(folder, a.name % level if "%" in a.name else a.name)
        os.makedirs(folder, exist_ok=True)
        if level in depths:
            total += write(os.path.join(folder, "AtDepth%03d.xojo_code" % level), file_text(rng, 40, "\n"))
            files += 1
    print("files=%d bytes=%d path_bytes=%d" % (files, total, len(os.fsencode(os.path.abspath(folder)))))


def gen_big(a):
    rng = random.Random(a.seed)
    target = a.mb * 1_000_000
    # Eight distinct blocks of about 2 MB, written in turn; every third block
    # uses CR LF ends.
    blocks = []
    for b in range(8):
        eol = "\r\n" if b % 3 == 0 else "\n"
        text = eol.join(body(rng, 60_000)) + eol
        blocks.append(text.encode("utf-8"))
    long_line = ("Const kPicture As String = \"" + "QUJDRA" * 500_000 + "\"\n").encode("ascii")  # 3 MB
    os.makedirs(a.out, exist_ok=True)
    path = os.path.join(a.out, "Huge.xojo_code")
    size = 0
    with open(path, "wb") as f:
        head = b"\xef\xbb\xbf#tag Module\n"
        f.write(head)
        size += len(head)
        i = 0
        while size < target:
            if i == 100:
                f.write(long_line)
                size += len(long_line)
            block = blocks[i % len(blocks)]
            f.write(block)
            size += len(block)
            i += 1
        tail = b"#tag EndModule"  # no final line end
        f.write(tail)
        size += len(tail)
    print("files=1 bytes=%d" % size)


def fill_name(parts, ext, size):
    """A name of exactly size bytes: the parts cycled, then ASCII padding."""
    name = ""
    i = 0
    while True:
        nxt = name + parts[i % len(parts)]
        if len((nxt + ext).encode("utf-8")) > size:
            break
        name = nxt
        i += 1
    name += "x" * (size - len((name + ext).encode("utf-8")))
    assert len((name + ext).encode("utf-8")) == size
    return name + ext


def gen_longname(a):
    rng = random.Random(a.seed)
    parts = ["Ünïcödé_", "名前", "→", "😀", "Über"]
    folder = os.path.join(a.out, fill_name(parts, "", 255))
    os.makedirs(folder, exist_ok=True)
    names = [fill_name(parts, ".xojo_code", 255), fill_name(["é"], ".xojo_window", 255)]
    total = 0
    for n in names:
        total += write(os.path.join(a.out, n), file_text(rng, 30, "\n"))
        total += write(os.path.join(folder, n), file_text(rng, 30, "\r\n"))
    print("files=%d bytes=%d" % (2 * len(names), total))


def gen_badnames(a):
    rng = random.Random(a.seed)
    out = os.fsencode(a.out)
    os.makedirs(out, exist_ok=True)
    names = [
        b"caf\xe9.xojo_code",            # Latin-1 é
        b"\xc9t\xe9.xojo_window",        # Latin-1 É and é
        b"\x80lone.xojo_code",           # lone continuation byte
        b"mid\xbf\xbfdle.xojo_menu",     # two lone continuation bytes
        b"cut\xe2\x82.xojo_code",        # a cut-off three-byte sequence
        b"\xe8.xojo_code",               # two names that both show as U+FFFD
        b"\xe9.xojo_code",
        b"Ok.xojo_code",
    ]
    total = files = 0
    for n in names:
        total += write(os.path.join(out, n), file_text(rng, 25, "\n"))
        files += 1
    folder = os.path.join(out, b"Proj\xe9ts\xff")
    os.makedirs(folder, exist_ok=True)
    for n in [b"Inner\xe0.xojo_code", b"Plain.xojo_code"]:
        total += write(os.path.join(folder, n), file_text(rng, 25, "\r\n"))
        files += 1
    # Not a project file: an invalid name whose extension is not one of ours.
    write(os.path.join(out, b"notes\xe9.txt"), b"ignored\n")
    print("files=%d bytes=%d" % (files, total))


# --- reference count -------------------------------------------------------

SPACE = "".join(map(chr, list(range(0x09, 0x0E)) + [0x20, 0x85, 0xA0, 0x1680] + list(range(0x2000, 0x200B))
                    + [0x2028, 0x2029, 0x202F, 0x205F, 0x3000]))
STRUCTURAL = ["#tag", "begin ", "end", "inherits ", "implements "]


def starts_no_case(text, prefix):
    if len(text) < len(prefix):
        return False
    for c, p in zip(text, prefix):
        f = c.casefold()
        if f != p:
            return False
    return True


def classify(raw):
    t = raw.decode("utf-8", errors="replace").strip(SPACE)
    if not t:
        return "blank"
    if t.startswith("//") or t.startswith("'"):
        return "comment"
    if any(starts_no_case(t, p) for p in STRUCTURAL):
        return "structural"
    return "code"


def count_file(path):
    """Counts of one file: lines split at LF after one leading BOM."""
    lines = collections.Counter()
    with open(path, "rb") as f:
        first = True
        rest = b""
        while True:
            chunk = f.read(16 << 20)
            if first:
                if chunk.startswith(b"\xef\xbb\xbf"):
                    chunk = chunk[3:]
                first = False
            if not chunk:
                break
            data = rest + chunk
            cut = data.rfind(b"\n")
            if cut < 0:
                rest = data
                continue
            lines.update(data[:cut].split(b"\n"))
            rest = data[cut + 1:]
        lines[rest] += 1  # the part after the last LF is a line too
    sums = collections.Counter()
    for line, n in lines.items():
        sums[classify(line)] += n
    return sums


def count_tree(a):
    files = 0
    sums = collections.Counter()
    stack = [os.fsencode(a.folder)]  # no recursion: folders may nest thousands deep
    while stack:
        with os.scandir(stack.pop()) as it:
            for entry in it:
                if entry.is_dir():
                    stack.append(entry.path)
                    continue
                ext = entry.name.rsplit(b".", 1)
                if len(ext) < 2 or ext[1].decode("utf-8", errors="replace").lower() not in PROJECT_EXTS:
                    continue
                sums += count_file(entry.path)
                files += 1
    print("files=%d code=%d comment=%d total=%d" % (files, sums["code"], sums["comment"],
                                                   sums["code"] + sums["comment"]))


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    for name, fn in [("many", gen_many), ("deep", gen_deep), ("big", gen_big), ("longname", gen_longname),
                     ("badnames", gen_badnames)]:
        p = sub.add_parser(name)
        p.add_argument("out")
        p.add_argument("--seed", type=int, default=1)
        p.set_defaults(fn=fn)
        if name == "many":
            p.add_argument("--files", type=int, default=100_000)
            p.add_argument("--folders", type=int, default=1_000)
        elif name == "deep":
            p.add_argument("--depth", type=int, default=300)
            p.add_argument("--name", default="Level%03d", help="folder name, %%d for the level")
        elif name == "big":
            p.add_argument("--mb", type=int, default=500)
    p = sub.add_parser("count")
    p.add_argument("folder")
    p.set_defaults(fn=count_tree)
    a = ap.parse_args()
    a.fn(a)


if __name__ == "__main__":
    sys.exit(main())
