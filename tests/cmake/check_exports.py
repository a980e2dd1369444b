#!/usr/bin/env python3
"""Checks that a built library exports exactly the names of its export list.

    check_exports.py LIST LIBRARY_FILE

A Linux .so is read with `nm -D --defined-only` (plain names); a Windows .dll
with `objdump -p` (decorated stdcall names). Every missing and every extra name
is printed; the exit code is 1 when there is any.
"""
import os
import subprocess
import sys

# The export-list parser is the generator's own.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "codegen"))
import exports  # noqa: E402


def dll_names(path, objdump):
    out = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    names, inside = [], False
    for line in out.splitlines():
        if "Ordinal/Name Pointer" in line:
            inside = True
            continue
        if inside:
            if not line.strip():
                break
            if "] " in line:
                names.append(line.split("] ", 1)[1].strip())
    return names


def so_names(path):
    out = subprocess.run(["nm", "-D", "--defined-only", path], check=True,
                         capture_output=True, text=True).stdout
    return [l.split()[-1] for l in out.splitlines() if l.strip()]


def main():
    listed, lib = sys.argv[1], sys.argv[2]
    want = exports.parse(listed)
    if lib.lower().endswith(".dll"):
        objdump = os.environ.get("OBJDUMP", "i686-w64-mingw32-objdump")
        expected = {e.exported_name for e in want}
        have = set(dll_names(lib, objdump))
    else:
        expected = {e.name for e in want}
        have = set(so_names(lib))
    missing, extra = sorted(expected - have), sorted(have - expected)
    for n in missing:
        print("missing export: %s" % n)
    for n in extra:
        print("unexpected export: %s" % n)
    print("%s: %d exports expected, %d found, %d missing, %d unexpected" % (
        os.path.basename(lib), len(expected), len(have), len(missing), len(extra)))
    return 1 if missing or extra else 0


if __name__ == "__main__":
    sys.exit(main())
