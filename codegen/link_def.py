#!/usr/bin/env python3
"""Writes the .def a Windows DLL is linked with: the lines of the full .def
(generated from the export list) whose function the DLL's objects define.

    link_def.py FULL_DEF OUT_DEF NM OBJECT...

A listed function that no object defines yet is left out with a note, so that
a library whose subsystems have not all been written still links; the export
checks (exports.table.<lib> and the Windows ABI tests) then name it as
missing. A function defined with another argument count or convention than
the list says is left out the same way, and named by the same checks.
"""
import os
import subprocess
import sys

full, out, nm, objects = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
symbols = subprocess.run([nm, "--defined-only", "-g"] + objects, check=True, capture_output=True,
                         text=True).stdout
# i386 COFF symbols carry the C compiler's leading underscore.
defined = {p[2][1:] for p in (l.split() for l in symbols.splitlines()) if len(p) == 3 and p[2].startswith("_")}

kept, left_out = [], []
for line in open(full, encoding="utf-8").read().splitlines():
    words = line.split()
    if not line.startswith(" ") or not words:
        kept.append(line)
        continue
    target = words[-1]  # "_Name@N = Name@N", or a plain "Name"
    (kept if target in defined else left_out).append(line)
if left_out:
    print("%s: %d listed exports not defined yet, left out: %s" % (
        os.path.basename(out), len(left_out), " ".join(l.split()[0] for l in left_out)))
text = "\n".join(kept) + "\n"
try:
    if open(out, encoding="utf-8").read() == text:
        sys.exit(0)
except OSError:
    pass
with open(out, "w", encoding="utf-8", newline="\n") as f:
    f.write(text)
