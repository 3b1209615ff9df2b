#!/usr/bin/env python3
"""Projects in XML and binary format count as their text-format twins.

Usage: check_twins.py TALLYWICK_CLI FORMATS_DIR

For every pair: the same members (owner, kind, code and comment lines,
complexity) and the same copies. For the pairs saved by one IDE version:
the same code, comment and total lines per file, but for the rows named
below whose layout or metadata the rebuild does not yet write line for line.
"""
import collections
import csv
import io
import os
import subprocess
import sys

cli, data = sys.argv[1], sys.argv[2]
failures = []


def run(*args):
    return subprocess.run([cli, *args], capture_output=True, text=True)


def members(folder):
    out = run('--members', '--format', 'csv', '-q', folder).stdout
    return collections.Counter(
        (r['Owner'].split('.')[-1], r['Kind'], r['Code Lines'], r['Comment Lines'], r['Complexity'])
        for r in csv.DictReader(io.StringIO(out)))


def copies(folder):
    out = run('--duplicates', '--min-lines', '3', '--format', 'csv', '-q', folder).stdout
    rows = list(csv.reader(io.StringIO(out)))
    return sorted(tuple(r[1:3]) for r in rows[1:])  # its lines and owner; the rank orders ties freely


def files(folder):
    out = run('--format', 'csv', '-q', folder).stdout
    return {os.path.basename(r['Relative Path']): (r['Code Lines'], r['Comment Lines'], r['Total Lines'])
            for r in csv.DictReader(io.StringIO(out)) if r['File Name'] != 'TOTAL'}


pairs = [(os.path.join(data, 'fsd/xml'), os.path.join(data, 'fsd/text'), {'FSD-Fullrewrite.xojo_project'}),
         (os.path.join(data, 'constraintkit/binary'), os.path.join(data, 'constraintkit/text/Xojo Projects'),
          # The manifest and the iOS layouts are rebuilt as estimates; the
          # stack view's inspector list and a screen's Direction line are
          # not yet written as this IDE writes them.
          {'iOS Constraints.xojo_project', 'iPadLayout.xojo_code', 'iPhoneLayout.xojo_code',
           'SOSMobileStackView.xojo_code', 'StackViewScreen.xojo_code'})]
for n in sorted(os.listdir(os.path.join(data, 'mbs'))):
    if n.isdigit():
        pairs.append((os.path.join(data, 'mbs', n, 'binary'), os.path.join(data, 'mbs', n, 'text'), None))

checked_members = 0
for other, text, exempt in pairs:
    name = os.path.relpath(other, data)
    mo, mt = members(other), members(text)
    if mo != mt:
        failures.append(f'{name}: members differ: {sorted((mo - mt) + (mt - mo))[:5]}')
    if not mo:
        failures.append(f'{name}: no members read')
    checked_members += sum(mo.values())
    if copies(other) != copies(text):
        failures.append(f'{name}: copies differ: {copies(other)} against {copies(text)}')
    fo, ft = files(other), files(text)
    for f in sorted(set(fo) | set(ft)):
        if f not in fo or f not in ft:
            failures.append(f'{name}: {f} only in {"text" if f in ft else "the other format"}')
            continue
        if fo[f][1] != ft[f][1]:
            failures.append(f'{name}: {f} comment lines {fo[f][1]} against {ft[f][1]}')
        if exempt is not None and f not in exempt and fo[f] != ft[f]:
            failures.append(f'{name}: {f} counts {fo[f]} against {ft[f]}')

# The JSON marks the rows whose layout and metadata are estimated: the
# manifests and iOS layouts of the same-IDE pairs, and every design item
# of a project saved by an IDE whose rules are not known.
import json
marked = {os.path.basename(f['relativePath']) for f in json.loads(run('--format', 'json', '-q', pairs[1][0]).stdout)['files']
          if f.get('estimated')}
if marked != {'iOS Constraints.xojo_project', 'iPadLayout.xojo_code', 'iPhoneLayout.xojo_code'}:
    failures.append(f'constraintkit: the rows marked estimated are {sorted(marked)}')
plain = json.loads(run('--format', 'json', '-q', pairs[1][1]).stdout)['files']
if any('estimated' in f for f in plain):
    failures.append('a text project has rows marked estimated')

# An encrypted item is a row that says so, and the run exits 1.
enc = run('--format', 'csv', os.path.join(data, 'constraintkit/encrypted'))
rows = list(csv.DictReader(io.StringIO(enc.stdout)))
encrypted = [r for r in rows if r['Error'] == 'Encrypted: its code cannot be read']
if enc.returncode != 1 or len(encrypted) != 2:
    failures.append(f'encrypted: exit {enc.returncode}, {len(encrypted)} encrypted rows')
if '2 items are encrypted' not in enc.stderr or '25 items counted from 1 binary file' not in enc.stderr:
    failures.append(f'encrypted: standard error says {enc.stderr!r}')

# --formats text leaves them out and says so.
only = run(os.path.join(data, 'fsd/xml'), '--formats', 'text', '--format', 'csv')
if only.stdout.splitlines()[1:] != ['TOTAL,,0,0,0,'] or "left out (--formats text): 'FSD-Fullrewrite.xojo_xml_project'" not in only.stderr:
    failures.append(f'--formats text: {only.stdout!r} {only.stderr!r}')

# A project file given on its own is counted as its items.
single = run('--format', 'csv', '-q', os.path.join(data, 'fsd/xml/FSD-Fullrewrite.xojo_xml_project'))
if single.returncode != 0 or 'FSD-Fullrewrite.xojo_xml_project/fsdServer/certificate.xojo_code' not in single.stdout:
    failures.append(f'single project file: exit {single.returncode}: {single.stdout!r}')

for f in failures:
    print('FAIL', f)
print(f'{len(pairs)} pairs, {checked_members} members compared, {len(failures)} failures')
sys.exit(1 if failures else 0)
