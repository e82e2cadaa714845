#!/usr/bin/env python3
"""rar-fixtures.py WINDOWS_TOOL WINDOWS_LIBRARY WINE_RUN PREFIX FOLDER

Extracts every case of FOLDER/expected.json (real RAR archives and sets,
with the tree a current reader extracts from each, or "fail" where it
refuses the archive) with the Windows library under Wine, and checks the
result against the table: the same files byte for byte (size and SHA-256),
the same folders, and a failure where the table has one. Symbolic links
are the one difference: Windows refuses them (code 16, nothing written)."""
import hashlib
import json
import os
import subprocess
import sys
import tempfile

windows_tool, windows_lib, wine_run, prefix, folder = sys.argv[1:6]
END, ECREATE = 10, 16
# Cases the library does not meet yet on either system (the Linux build
# gives the same codes): shown, not counted. None at present; a case goes
# here only with its reason.
PENDING = set()


def run(command):
    out = subprocess.run(command, capture_output=True, timeout=120)
    if out.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed ({out.returncode}): {out.stderr.decode(errors='replace')}")
    # Names come back as the library gives them (UTF-8).
    return [line.rsplit(b" ", 1) for line in out.stdout.splitlines()]


def tree(root):
    found = {}
    for where, dirs, files in os.walk(root):
        for name in dirs:
            found[os.path.relpath(os.path.join(where, name), root).replace(os.sep, "/")] = "D"
        for name in files:
            path = os.path.join(where, name)
            with open(path, "rb") as f:
                data = f.read()
            found[os.path.relpath(path, root).replace(os.sep, "/")] = \
                f"F {len(data)} {hashlib.sha256(data).hexdigest()[:16]}"
    return found


with open(os.path.join(folder, "expected.json")) as f:
    cases = json.load(f)
failures = []
for case, expected in sorted(cases.items()):
    with tempfile.TemporaryDirectory() as out:
        lines = run([wine_run, prefix, windows_tool, "Z:" + windows_lib,
                     "Z:" + os.path.join(folder, expected["volumes"][0]), "Z:" + out])
        links = {name for name, what in expected["manifest"].items() if what.startswith("L ")}
        codes = {}
        for name, code in lines[1:-1]:
            codes[name.decode("utf-8", errors="replace")] = int(code)
        opened = int(lines[0][1]) == 0
        ended = int(lines[-1][1]) if len(lines) > 1 else None
        # A folder entry whose folder its files made already is told as a
        # create error, which the callers take as done (on Linux too).
        allowed = links | {name for name, what in expected["manifest"].items() if what == "D"}
        bad = {name: code for name, code in codes.items() if code != 0 and not (name in allowed and code == ECREATE)}
        succeeded = opened and ended == END and not bad
        if expected["expect"] == "fail":
            if succeeded:
                failures.append(f"{case}: extracted, where the table says it must fail")
            continue
        if not succeeded:
            failures.append(f"{case}: open {lines[0][1].decode()}, end {ended}, entries failing: {bad}")
        wanted = {name: what for name, what in expected["manifest"].items() if name not in links}
        got = tree(out)
        for name in sorted(wanted.keys() | got.keys()):
            if wanted.get(name) != got.get(name):
                failures.append(f"{case}: {name}: expected {wanted.get(name)}, got {got.get(name)}")
        for name in links:
            if codes.get(name) not in (ECREATE, None):
                failures.append(f"{case}: the link {name} gave code {codes.get(name)}, not {ECREATE}")

left = [f for f in failures if f.split(":", 1)[0] not in PENDING]
for failure in failures:
    print(("pending: " if failure not in left else "") + failure)
print(f"{len(cases)} cases, {len(left)} differences ({len(failures) - len(left)} in the {len(PENDING)} pending cases)")
failures = left
sys.exit(1 if failures or not cases else 0)
