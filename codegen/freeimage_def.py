#!/usr/bin/env python3
"""Writes the .def of the test FreeImage.dll: every function FreeImage.h
declares, under the name FreeImage's own 32-bit DLL exports it by
(_FreeImage_Load@12 for stdcall, the plain name for the variadic ones), and
the .def dlltool makes the tests' import library of all of them from.

    freeimage_def.py OUT_DEF OUT_IMPORT_DEF FreeImage.h NM OBJECT...
"""
import re
import subprocess
import sys

out, out_import, header, nm, objects = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
declared = set(re.findall(r"DLL_API[^;(]*?\b(FreeImage_\w+)\s*\(", open(header, encoding="latin-1").read()))
symbols = subprocess.run([nm, "--defined-only", "-g"] + objects, check=True, capture_output=True,
                         text=True).stdout
exports, imports = [], []
for line in symbols.splitlines():
    parts = line.split()
    if len(parts) != 3 or parts[1] != "T":
        continue
    m = re.fullmatch(r"_(FreeImage_\w+?)(@\d+)?", parts[2])
    if not m or m.group(1) not in declared:
        continue
    name, at = m.group(1), m.group(2)
    if at:
        exports.append("    _%s%s = %s%s" % (name, at, name, at))
        imports.append("    %s%s == _%s%s" % (name, at, name, at))
    else:
        exports.append("    %s" % name)
        imports.append("    %s" % name)


def write(path, lines):
    text = "LIBRARY FreeImage.dll\nEXPORTS\n" + "\n".join(sorted(set(lines))) + "\n"
    try:
        if open(path).read() == text:
            return
    except OSError:
        pass
    open(path, "w").write(text)


write(out, exports)
write(out_import, imports)
