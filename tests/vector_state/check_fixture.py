#!/usr/bin/env python3
"""Runs scripts/check-vector-state over the fixture library: it must fail,
report every function named dirty_... or unaligned_..., and no clean_ one.

    check_fixture.py CHECK OBJDUMP FIXTURE
"""
import re
import subprocess
import sys

check, objdump, fixture = sys.argv[1:4]
run = subprocess.run([sys.executable, check, "--objdump", objdump, fixture], capture_output=True, text=True)
print(run.stdout, end="")
print(run.stderr, end="", file=sys.stderr)
reported = {m.group(1) for m in re.finditer(r"^[^:]+: ([^:]+): ", run.stdout, re.M)}
names = set(re.findall(r"^[0-9a-f]+ <([^>]+)>:$",
                       subprocess.run([objdump, "-d", fixture], capture_output=True, text=True, check=True).stdout,
                       re.M))
want = {n for n in names if n.split(".")[0].startswith(("dirty_", "unaligned_")) and not n.endswith(".cold")}
want.add("dirty_cold.cold")  # the dirty path leaves through the cold part
want.discard("dirty_cold")
clean = {n for n in names if n.startswith("clean_")}
problems = []
if run.returncode != 1:
    problems.append(f"exit status {run.returncode}, not 1")
if len(clean) < 10 or len(want) < 7:
    problems.append(f"the fixture's functions are missing from the disassembly: {sorted(names)}")
for n in sorted(want - reported):
    problems.append(f"not reported: {n}")
for n in sorted(reported & clean):
    problems.append(f"reported although clean: {n}")
for p in problems:
    print("check_fixture:", p)
sys.exit(1 if problems else 0)
