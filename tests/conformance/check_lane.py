"""Checks of the conformance lane's own verdicts, without the libraries: a
stand-in host that loads, hangs and crashes on cue, and the judging rules on
hand-made pixels. Run by CTest (conformance.lane); exits 1 on a failure."""
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lane  # noqa: E402

# Speaks the host's protocol: a file named "hang" never answers, "crash"
# kills the process, "load" loads as a 1 x 1 picture, anything else is refused.
STAND_IN = r'''
import os, sys, time
out = sys.argv[1]
for line in sys.stdin:
    i, path = line.rstrip("\n").split("\t")
    print("begin", i, flush=True)
    name = os.path.basename(path)
    if name == "hang":
        time.sleep(60)
    if name == "crash":
        os._exit(3)
    if name == "load":
        open(os.path.join(out, i + ".rgba"), "wb").write(bytes([1, 2, 3, 255]))
        print("done", i, 1, 1, 1, 0, 1, 1, 0, flush=True)
    else:
        print("done", i, 0, flush=True)
'''

failures = []


def check(what, got, want):
    if got != want:
        failures.append("%s: got %r, expected %r" % (what, got, want))


def pixels(*rgba):
    return np.array([[list(rgba)]], dtype=np.uint8)


def host_restarts():
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "host.py")
        with open(script, "w") as f:
            f.write(STAND_IN)
        os.makedirs(os.path.join(work, "out"))
        items = [(str(n), os.path.join(work, name)) for n, name in
                 enumerate(["refused", "hang", "load", "crash", "load", "refused"])]
        host = lane.Host("linux", [sys.executable, script])
        with open(os.path.join(work, "host.log"), "w") as log:
            results = lane.run_host(host, work, items, log, time_limit=1)
        # The files after a hang and after a crash go to a new host.
        check("host results", results, {"0": [0], "1": ["hang", 1], "2": [1, 1, 1, 0, 1, 1, 0],
                                        "3": ["crash", 3], "4": [1, 1, 1, 0, 1, 1, 0], "5": [0]})
    check("wine path", lane.Host("windows", [], wine=True).path("/a/b c"), "Z:\\a\\b c")


def verdicts():
    red, blue = pixels(255, 0, 0, 255), pixels(0, 0, 255, 255)
    loaded = [1, 1, 1, 0, 1, 1, 0]
    valid = {"kind": "valid"}
    cut = {"kind": "damaged", "whole": "w", "length": 10, "full_length": 12}
    cases = [  # (what, entry, result, got, want, whole's pixels, class)
        ("exact load", valid, loaded, red, red, None, "ok"),
        ("wrong pixels", valid, loaded, red, blue, None, "WRONG PIXELS"),
        ("valid refused", valid, [0], None, red, None, "REFUSED"),
        ("crash", valid, ["crash", 5], None, red, None, "CRASH"),
        ("hang", valid, ["hang", 10], None, red, None, "HANG"),
        ("cut refused", cut, [0], None, None, red, "refused-ok"),
        ("cut loads the whole picture", cut, loaded, red, None, red, "ok (trailing bytes only)"),
        ("cut loads other pixels", cut, loaded, blue, None, red, "WRONG PIXELS"),
        ("cut loads, whole refused", cut, loaded, red, None, None, "WRONG PIXELS"),
        ("questionable, unreadable, loaded", {"kind": "dubious"}, loaded, red, None, None, "WRONG PIXELS"),
        ("questionable, unreadable, refused", {"kind": "dubious"}, [0], None, None, None, "refused-ok"),
    ]
    for what, e, result, got, want, whole, cls in cases:
        check(what, lane.judge(e, result, got, want, whole)[0], cls)

    same = lane.compare_platforms(loaded, loaded, red, red)
    check("platforms agree", same, None)
    check("platforms both refuse", lane.compare_platforms([0], [0], None, None), None)
    check("a crash is not compared", lane.compare_platforms(["crash", 5], loaded, None, red), None)
    for what, linux, windows, got_l, got_w in [
            ("pixels differ", loaded, loaded, red, blue),
            ("one refuses", loaded, [0], red, None),
            ("GL level 0 differs", loaded, [1, 1, 1, 0, 1, 1, 1], red, red)]:
        check(what, lane.compare_platforms(linux, windows, got_l, got_w) is not None, True)


def failure_list():
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("a/* windows:refused why\nb/* platforms-differ why\nc/* wrong-pixels why\n")
    try:
        entries = lane.read_failures(f.name)
        check("platforms", [e["platform"] for e in entries], ["windows", None, None])
        check("windows entry on linux", lane.listed(entries, "a/x", "REFUSED", "linux"), None)
        check("windows entry on windows", lane.listed(entries, "a/x", "REFUSED", "windows")["line"], 1)
        check("plain entry on windows", lane.listed(entries, "c/x", "WRONG PIXELS", "windows")["line"], 3)
        with open(f.name, "w") as g:
            g.write("b/* linux:platforms-differ why\n")
        try:
            lane.read_failures(f.name)
            failures.append("a platform on platforms-differ was taken")
        except SystemExit:
            pass
    finally:
        os.remove(f.name)


def result_words():
    # The result docs/conformance.md carries: the totals of the Linux side,
    # the known failures by class, and the two platforms' agreement.
    clean = dict.fromkeys(lane.CLASSES, 0)
    clean.update({"ok": 1477, "ok (trailing bytes only)": 437, "refused-ok": 40719})
    listed = dict(clean, HANG=1, REFUSED=12)
    cases = [  # totals, files loaded alike on both platforms (None: Linux only), files that differ, text
        (clean, 1917, 0, "42,633 pictures: 1,477 load exactly, 437 cut files load with their whole file's pixels, "
                         "40,719 damaged or cut files are refused. None crashes or hangs. The Linux library and "
                         "the 32-bit DLLs load the same 1,917 files with the same bytes; 0 differ.\n"),
        (listed, None, 0, "42,646 pictures: 1,477 load exactly, 437 cut files load with their whole file's "
                          "pixels, 40,719 damaged or cut files are refused. Listed in "
                          "`tests/conformance/expected-failures.txt`: 1 hang, 12 refused.\n"),
    ]
    for totals, both, differ, want in cases:
        check("result text", lane.result_text({"linux": totals}, both, differ), want)


host_restarts()
verdicts()
failure_list()
result_words()
for f in failures:
    print("check_lane: " + f)
print("check_lane: %s" % ("FAILED" if failures else "passed"))
sys.exit(1 if failures else 0)
