#!/usr/bin/env python3
"""Checks that every "$ tallywick-cli ..." example in the README shows what
the program prints today for the example project (docs/example/MyProject,
shown in the README at /tmp/MyProject). Only the "Generated:" time may differ.

Usage: check_readme_examples.py README CLI EXAMPLE_PROJECT [--fix]
"""
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path


def real_output(cli, args, workdir):
    run = subprocess.run([cli, "--eol", "lf"] + args, cwd=workdir, capture_output=True, text=True)
    return run.stdout.replace(str(workdir), "/tmp").rstrip("\n").split("\n")


def comparable(lines):
    return [re.sub(r"^Generated: .*", "Generated: -", line) for line in lines]


def main():
    readme, cli, project = Path(sys.argv[1]), str(Path(sys.argv[2]).resolve()), Path(sys.argv[3])
    fix = "--fix" in sys.argv[4:]
    with tempfile.TemporaryDirectory() as tmp:
        workdir = Path(tmp).resolve()
        shutil.copytree(project, workdir / "MyProject")
        lines = readme.read_text(encoding="utf-8").split("\n")
        result, checked, differing, i = [], 0, [], 0
        while i < len(lines):
            line = lines[i]
            if line.startswith("$ tallywick-cli") and i > 0 and lines[i - 1].startswith("```"):
                end = i + 1
                while not lines[end].startswith("```"):
                    end += 1
                real = real_output(cli, shlex.split(line[2:])[1:], workdir)
                shown = lines[i + 1:end]
                checked += 1
                if comparable(real) != comparable(shown):
                    differing.append(line)
                result.append(line)
                result.extend(real if fix else shown)
                i = end
                continue
            result.append(line)
            i += 1
    if fix:
        readme.write_text("\n".join(result), encoding="utf-8")
    if checked == 0:
        print("no examples found in", readme)
        return 1
    for line in differing:
        print("README example differs from the program's output:", line)
    print(f"{checked - len(differing)} of {checked} README examples match")
    return 1 if differing and not fix else 0


if __name__ == "__main__":
    sys.exit(main())
