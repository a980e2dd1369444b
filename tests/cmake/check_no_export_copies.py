#!/usr/bin/env python3
"""Checks that programs linking the library's archive (orvane_core) define
none of its exports: they load the shared library, and a second copy of an
export in the executable, with statics of its own, would be the one the
library's own calls bind to when the executable exports its symbols.

    check_no_export_copies.py LIST PROGRAM...

Every export a program defines is printed; the exit code is 1 when there is
any.
"""
import os
import subprocess
import sys

# The export-list parser is the generator's own.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "codegen"))
import exports  # noqa: E402


def main():
    listed, programs = sys.argv[1], sys.argv[2:]
    names = {e.name for e in exports.parse(listed)}
    found = 0
    for program in programs:
        out = subprocess.run(["nm", "--defined-only", program], check=True, capture_output=True, text=True).stdout
        copies = sorted({line.split()[-1] for line in out.splitlines() if line.strip()} & names)
        for n in copies:
            print("%s defines the export %s" % (os.path.basename(program), n))
        found += len(copies)
    print("%d programs, %d copies of an export" % (len(programs), found))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
