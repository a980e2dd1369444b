#!/usr/bin/env python3
"""Smoke test of scripts/mutate on tests/mutate/fixture: every fault planted
in a well-tested rule is killed, a fault in a weakly tested one survives until
the equivalent list names it, the file being mutated is the same afterwards,
and an interrupted run restores it.

  test_mutate.py SCRATCH_DIR
"""
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
TOOL = ROOT / "scripts" / "mutate"
FIXTURE = HERE / "fixture"


def digest(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def mutate(build, *args, env=None, **kw):
    cmd = [sys.executable, str(TOOL), "--source", str(FIXTURE), "--build", str(build),
           "--config", str(FIXTURE / "mutate.tests"), "--jobs", "2", *args]
    return subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env, **kw)


def finish(p):
    out, _ = p.communicate(timeout=600)
    return p.returncode, out


def main():
    scratch = Path(sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp())
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir(parents=True)
    before = {f: digest(FIXTURE / f) for f in ("strong.c", "weak.c")}
    failures = []

    def check(cond, what, out=""):
        if not cond:
            failures.append(what)
            print(f"FAIL: {what}\n{out}")

    none = scratch / "none.equivalent"
    none.write_text("")
    # Every mutant of the well-tested rules dies.
    rc, out = finish(mutate(scratch / "b", "--equivalent", str(none), "strong.c"))
    killed = re.findall(r"^KILLED ", out, re.M)
    check(rc == 0, f"strong.c: exit {rc}, expected 0", out)
    check(len(killed) >= 10 and not re.search(r"^(SURVIVED|NO-BUILD)", out, re.M),
          f"strong.c: {len(killed)} killed; expected every mutant killed", out)
    for change in ("'>=' -> '>'", "'&&' -> '||'", "'<' -> '<='", "'*' -> '/'", "'+' -> '-'", "2 -> 3"):
        check(change in out, f"strong.c: no mutant {change}", out)

    # The weak rule's two faults at 10 survive, and are quiet once listed.
    rc, out = finish(mutate(scratch / "b", "--equivalent", str(none), "weak.c"))
    check(rc == 1, f"weak.c: exit {rc}, expected 1", out)
    survived = re.findall(r"^SURVIVED +weak\.c:3: (.*?):", out, re.M)
    check(sorted(survived) == ["'<' -> '<='", "10 -> 11"], f"weak.c: survivors {survived}", out)
    listed = scratch / "weak.equivalent"
    original = "int is_small(int v) { return v < 10; }"
    listed.write_text("# file | original | mutated | why\n"
                      f"weak.c | {original} | int is_small(int v) {{ return v <= 10; }} | the fixture's survivor\n"
                      f"weak.c | {original} | int is_small(int v) {{ return v < 11; }} | the fixture's survivor\n")
    rc, out = finish(mutate(scratch / "b", "--equivalent", str(listed), "weak.c"))
    check(rc == 0 and len(re.findall(r"^EQUIVALENT +weak\.c:3", out, re.M)) == 2, f"weak.c listed: exit {rc}", out)

    # Ctrl-C while a mutant's tests run: the copy gets its file back.
    hold = scratch / "hold"
    hold.mkdir()
    env = dict(os.environ, MUTATE_SMOKE_HOLD=str(hold))
    p = mutate(scratch / "c", "--equivalent", str(none), "strong.c", env=env)
    # Waits for the held test's mark; the run blocks there until interrupted.
    while not (hold / "holding").exists():
        if p.poll() is not None:
            break
        try:
            p.wait(timeout=0.2)
        except subprocess.TimeoutExpired:
            pass
    held = (hold / "holding").exists()
    check(held, "the interrupted run never reached a mutant's tests")
    mirror = scratch / "c" / "src" / "strong.c"
    if held:
        check(digest(mirror) != before["strong.c"], "no mutant was in the copy while its tests ran")
        p.send_signal(signal.SIGINT)
    rc, out = finish(p)
    check(rc == 130, f"interrupted run: exit {rc}, expected 130", out)
    check(digest(mirror) == before["strong.c"], "the interrupted run left a mutant in the copy", out)

    for f, d in before.items():
        check(digest(FIXTURE / f) == d, f"{f} in the source tree changed")
        check(digest(scratch / "b" / "src" / f) == d, f"{f} in the copy is not the original after the run")
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("mutate smoke test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
