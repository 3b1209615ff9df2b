#!/usr/bin/env python3
"""Times commands in turns: one run of each, again and again, so a slow
spell of a shared machine hits every command alike and the ratios between
them stay fair (timing one command's runs after another's lets the load of
the moment decide). Prints, per command, the median wall time and the
median CPU time of its runs, and writes them as JSON.

usage: interleaved.py --runs N --warmup W --json OUT NAME=COMMAND...
"""
import argparse
import json
import os
import shlex
import statistics
import sys
import time


def run_once(argv):
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1),
                                            (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
        _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("interleaved.py: %s failed with %d" % (shlex.join(argv), os.waitstatus_to_exitcode(status)))
    return wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--json", required=True)
    parser.add_argument("commands", nargs="+", metavar="NAME=COMMAND")
    args = parser.parse_args()
    commands = []
    for spec in args.commands:
        name, _, command = spec.partition("=")
        commands.append((name, shlex.split(command)))
    for _ in range(args.warmup):
        for _, argv in commands:
            run_once(argv)
    times = {name: [] for name, _ in commands}
    for r in range(args.runs):
        # The order turns each round, so no command always follows another.
        for i in range(len(commands)):
            name, argv = commands[(r + i) % len(commands)]
            times[name].append(run_once(argv))
    results = []
    for name, _ in commands:
        walls = [w for w, _ in times[name]]
        cpus = [c for _, c in times[name]]
        results.append({"command": name, "median": statistics.median(walls),
                        "cpu": statistics.median(cpus), "runs": len(walls)})
        print("%-14s %8.1f ms wall  %8.1f ms CPU  (median of %d)"
              % (name, statistics.median(walls) * 1e3, statistics.median(cpus) * 1e3, len(walls)))
    with open(args.json, "w") as out:
        json.dump({"results": results}, out)


if __name__ == "__main__":
    main()
