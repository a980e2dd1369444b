"""The conformance lane's driver: loads every picture through the host, finds
the expected pixels with independent decoders (expect.py), classifies each
file, prints the report and checks it against expected-failures.txt.

Usage: lane.py --pictures DIR --host EXE --work DIR [--jobs N] [--only GLOB]...
               [--show] [--failures FILE]
               [--win-host EXE --wine-run SCRIPT --wine-prefix DIR [--win-trunc-every N]]

With --win-host every picture also goes through the Windows build under wine,
is judged the same way, and the two platforms' loads are compared.

Classes, worst first: CRASH, HANG (a load that took over the time limit),
PLATFORMS DIFFER (Linux and Windows loads of one file are not the same),
WRONG PIXELS (a load whose pixels are not the picture's, or a damaged file
that loaded with anything but the whole file's pixels), REFUSED (a valid file
refused), ok, ok (trailing bytes only) (a cut file that lost only bytes after
the picture and loaded as the whole file), refused-ok (a damaged file refused).
"""
import argparse
import fnmatch
import json
import multiprocessing
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import threading
import time

import numpy as np

import expect

HERE = os.path.dirname(os.path.abspath(__file__))
CLASSES = ["CRASH", "HANG", "WRONG PIXELS", "REFUSED", "ok", "ok (trailing bytes only)", "refused-ok"]
FAILING = {"CRASH", "HANG", "PLATFORMS DIFFER", "WRONG PIXELS", "REFUSED"}
LIST_NAMES = {"crash": "CRASH", "hang": "HANG", "platforms-differ": "PLATFORMS DIFFER", "wrong-pixels": "WRONG PIXELS",
              "refused": "REFUSED"}
PLATFORMS = ("linux", "windows")
# A load that has not ended after this long is a hang: the host is killed and
# the rest of its files go to a new one. Wall time, so only a guard against
# hangs, far above what any load costs (scripts/load-costs measures that)
# even on a busy two-core machine under wine.
TIME_LIMIT_S = 120
# What a host may take to start (under wine: its first window and context).
START_LIMIT_S = 600
# Formats whose reference decoder is netpbm's (README.md says why not Pillow).
NETPBM_REFERENCE = {"xbm", "ras"}
# Formats netpbm reads too: its reading is compared with the expected pixels
# and reported where they differ, but never used as them (README.md).
SECOND_READING = {"bmp", "tga"}
# The loader's format table (docs/formats.json, written from
# effects/texture/formats/table.cpp): each extension's family, and which
# formats the loader refuses or a platform's FreeImage does not decode.
with open(os.path.join(HERE, "..", "..", "docs", "formats.json"), encoding="utf-8") as _f:
    FORMAT_TABLE = json.load(_f)
FORMATS = {ext: row["family"] for row in FORMAT_TABLE for ext in row["extensions"]}
PICTURE_EXTENSIONS = {"png", "jpg", "jpeg", "gif", "bmp", "tga", "pcx", "pbm", "pgm", "ppm", "pnm", "sgi", "rgb", "bw",
                      "ras", "ico", "psd", "dds", "xpm", "xbm", "wbmp", "webp", "tif", "tiff", "iff", "lbm"}


def fmt_of(name):
    ext = name.rsplit(".", 1)[-1].lower()
    return FORMATS.get(ext, ext)


# --- The pictures -------------------------------------------------------------------

def suite_entries(root):
    """Fetched suites: kinds follow each suite's own description."""
    out = []
    for dirpath, _, files in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        top = rel_dir.split(os.sep)[0]
        if top in ("gen", "trunc"):
            continue
        for f in sorted(files):
            if f.rsplit(".", 1)[-1].lower() not in PICTURE_EXTENSIONS:
                continue
            name = os.path.normpath(os.path.join(rel_dir, f))
            e = {"name": name, "ref": "djpeg" if fmt_of(f) == "jpeg" else "pillow", "kind": "valid"}
            if top == "pngsuite" and f.startswith("x"):
                e["kind"] = "damaged"  # PngSuite's corrupted files
            elif top == "bmpsuite" and rel_dir.split(os.sep)[1:2] in (["q"], ["b"]):
                e["kind"] = "dubious"  # refusing is right; loading must then give what Pillow gives
            out.append(e)
    return out


def truncation_lengths(n):
    if n <= 300:
        return list(range(1, n))
    step = max(1, (n - 256) // 96)
    return sorted(set(list(range(1, 257)) + list(range(256, n, step)) + [n - 3, n - 2, n - 1]))


def truncation_sources(entries):
    """A few small files of each format to cut short: every generated layout
    at 5 x 4, and the smallest few of each fetched suite."""
    picked = [e for e in entries if e["kind"] == "valid" and e["name"].startswith("gen/") and "_5x4." in e["name"]]
    by_suite = {}
    for e in entries:
        if e["kind"] == "valid" and not e["name"].startswith("gen/"):
            by_suite.setdefault((e["name"].split(os.sep)[0], fmt_of(e["name"])), []).append(e)
    for group in by_suite.values():
        group.sort(key=lambda e: e["size"])
        picked += group[:3]
    return picked


def make_truncations(root, sources):
    out = []
    for e in sources:
        data = open(os.path.join(root, e["name"]), "rb").read()
        stem, ext = os.path.splitext(e["name"].replace(os.sep, "__"))
        d = os.path.join(root, "trunc", fmt_of(e["name"]))
        os.makedirs(d, exist_ok=True)
        for n in truncation_lengths(len(data)):
            name = os.path.join("trunc", fmt_of(e["name"]), "%s@%d%s" % (stem, n, ext))
            path = os.path.join(root, name)
            if not os.path.exists(path):
                with open(path, "wb") as f:
                    f.write(data[:n])
            out.append({"name": name, "kind": "damaged", "ref": "none", "whole": e["name"], "length": n,
                        "full_length": len(data)})
    return out


# --- Loading through the host --------------------------------------------------------

class Host:
    """How to start one platform's host: its command, and how a Linux path
    reads on that platform (wine maps / to drive Z:)."""

    def __init__(self, platform, cmd, wine=False):
        self.platform, self.cmd, self.wine = platform, cmd, wine

    def path(self, p):
        p = os.path.abspath(p)
        return "Z:" + p.replace("/", "\\") if self.wine else p


def read_lines(proc, limit_of):
    """The host's output lines as they come; yields None when the time that
    limit_of() allows for the next line has passed (the host is then hung)."""
    fd = proc.stdout.fileno()
    buf = b""
    while True:
        limit = limit_of()
        ready, _, _ = select.select([fd], [], [], max(0.0, limit - time.monotonic()))
        if not ready:
            yield None
            return
        chunk = os.read(fd, 65536)
        if not chunk:
            break
        buf += chunk
        *lines, buf = buf.split(b"\n")
        for line in lines:
            yield line.decode("utf-8", "replace").strip()
    if buf.strip():
        yield buf.decode("utf-8", "replace").strip()


def run_host(host, work, items, log, time_limit=TIME_LIMIT_S):
    """Loads items [(id, path)] in one host process after another: when one
    crashes or hangs, the file it had begun is a crash or a hang and the rest
    go to a new one."""
    results = {}
    pending = list(items)
    while pending:
        listing = os.path.join(work, "list.%d" % threading.get_ident())
        with open(listing, "w") as f:
            for i, p in pending:
                f.write("%s\t%s\n" % (i, host.path(p)))
        with open(listing) as stdin:
            # A session of its own, so that a hang is ended with everything
            # the host runs in (wine-run and wine).
            proc = subprocess.Popen(host.cmd + [host.path(os.path.join(work, "out"))], stdin=stdin,
                                    stdout=subprocess.PIPE, stderr=log, start_new_session=True)
            begun, hung = None, False
            deadline = [time.monotonic() + START_LIMIT_S]
            for line in read_lines(proc, lambda: deadline[0]):
                if line is None:
                    hung = True
                    break
                parts = line.split()
                if not parts:
                    continue
                if parts[0] == "begin":
                    begun = parts[1]
                    deadline[0] = time.monotonic() + time_limit
                elif parts[0] == "done":
                    results[parts[1]] = [int(v) for v in parts[2:]]
                    begun = None
            if hung:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            proc.stdout.close()
            rc = proc.wait()
        done_ids = set(results)
        if hung and begun is None:
            raise SystemExit("conformance host (%s) did not start within %d s; see %s" %
                             (host.platform, START_LIMIT_S, log.name))
        if begun is not None:
            results[begun] = ["hang", time_limit] if hung else ["crash", rc]
        elif rc != 0 and not set(i for i, _ in pending) <= done_ids:
            raise SystemExit("conformance host (%s) failed before loading anything (status %d); see %s" %
                             (host.platform, rc, log.name))
        pending = [(i, p) for i, p in pending if i not in results]
    return results


def load_all(host, work, indexed, root, jobs):
    """Entries [(index, entry)] through the host, in `jobs` host processes
    side by side: (results by index as a string, folder of the .rgba files)."""
    os.makedirs(work, exist_ok=True)
    out_dir = os.path.join(work, "out")
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    items = [(str(n), os.path.join(root, e["name"])) for n, e in indexed]
    chunks = [items[k::jobs] for k in range(jobs)]
    results = {}
    with open(os.path.join(work, "host.log"), "w") as log:
        threads, parts, errors = [], [None] * jobs, []

        def work_on(k):
            try:
                parts[k] = run_host(host, work, chunks[k], log)
            except SystemExit as e:
                errors.append(str(e))
        for k in range(jobs):
            t = threading.Thread(target=work_on, args=(k,))
            t.start()
            threads.append(t)
        for t in threads:
            t.join()
        if errors:
            raise SystemExit(errors[0])
        for p in parts:
            if p is None:
                raise SystemExit("conformance host runner failed (%s)" % host.platform)
            results.update(p)
    return results, out_dir


# --- Judging ---------------------------------------------------------------------------

def first_difference(a, b, names=("got", "expected")):
    """Where two readings of one picture part, in the loader's layout."""
    if a.shape != b.shape:
        return "%s %dx%d, %s %dx%d" % (names[0], a.shape[1], a.shape[0], names[1], b.shape[1], b.shape[0])
    bad = np.argwhere((a != b).any(axis=2))
    y, x = bad[0]
    return "%d of %d pixels differ; first at (%d,%d): %s %s, %s %s" % (
        len(bad), a.shape[0] * a.shape[1], x, y, names[0], tuple(int(v) for v in a[y, x]), names[1],
        tuple(int(v) for v in b[y, x]))


def bmp_compression(path):
    """The compression field of a BMP with a Windows info header, or None."""
    with open(path, "rb") as f:
        head = f.read(34)
    if len(head) < 34 or head[:2] != b"BM" or int.from_bytes(head[14:18], "little") < 40:
        return None
    return int.from_bytes(head[30:34], "little")


def same(a, b):
    return a is not None and b is not None and a.shape == b.shape and (a == b).all()


def expected_of(job):
    """(expected pixels or None, the reference they come from, readings of
    other references that disagree with them [(name, where)])."""
    root, e = job
    if e["ref"] == "none":
        return None, None, []
    fmt = fmt_of(e["name"])
    path = os.path.join(root, e["name"])
    src = os.path.join(root, "gen", e["source"]) if "source" in e else None
    readings = []  # (reference, pixels), the one used first
    try:
        if fmt in NETPBM_REFERENCE:
            readings.append(("netpbm", expect.expected(path, "netpbm")))
        if e["ref"] == "djpeg":
            readings.append(("djpeg", expect.expected(path, "djpeg")))
        elif e["ref"] == "pillow" or fmt in NETPBM_REFERENCE:
            readings.append(("Pillow", expect.expected(path, "pillow")))
        # The encoder wrote a lossless file from its source picture; DDS is
        # lossy, and a PNG with gamma is meant to come out corrected.
        if src is not None and fmt != "dds" and e["ref"] != "djpeg" and not (
                fmt == "png" and expect.png_gamma(open(path, "rb").read()) is not None):
            readings.append(("source", expect.expected(src, "pillow")))
        if fmt == "bmp":
            # Bit fields read by their masks: the expected pixels of the
            # layouts Pillow refuses, and a check of Pillow's elsewhere.
            readings.append(("masks", expect.expected(path, "bitfields")))
    except Exception:
        return None, None, []
    readings = [(k, v) for k, v in readings if v is not None]
    if fmt == "bmp" and bmp_compression(path) in (1, 2) and readings:
        # Runs expanded here come first (Pillow's deltas and RLE4 runs are
        # wrong, README.md), for the files a reference reads: a questionable
        # file nothing else reads must still be refused.
        runs = expect.expected(path, "runs")
        if runs is not None:
            readings.insert(0, ("runs", runs))
    if not readings:
        return None, None, []
    ref, want = readings[0]
    if fmt in SECOND_READING:
        # Only compared with: never the expected pixels where Pillow has none.
        try:
            readings.append(("netpbm", expect.expected(path, "netpbm")))
        except Exception:
            pass
    return want, ref, [(k, first_difference(v, want, (k, ref))) for k, v in readings[1:]
                       if v is not None and not same(v, want)]


def judge(e, result, got, want, whole_pixels):
    """(class, detail) of one file on one platform."""
    if result[0] == "crash":
        return "CRASH", "host died (status %s) while loading it" % result[1]
    if result[0] == "hang":
        return "HANG", "no answer within %d s: host killed" % result[1]
    loaded = result[0] == 1
    kind = e["kind"]
    unread = kind != "damaged" and want is None
    if unread and kind == "dubious":
        kind = "damaged"  # a questionable file no reference decoder reads: refusing is the only right answer
    if not loaded:
        if kind == "valid":
            return "REFUSED", "valid file refused"
        return "refused-ok", ""
    if kind == "damaged":
        if "whole" in e:
            if same(got, whole_pixels):
                # Only bytes after the picture were lost (a footer, a closing
                # "};", a last newline): what loaded is the whole picture.
                return "ok (trailing bytes only)", "cut to %d of %d bytes, loaded as the whole file" % (
                    e["length"], e["full_length"])
            return "WRONG PIXELS", "cut to %d of %d bytes and loaded %s" % (
                e["length"], e["full_length"],
                "while the whole file was refused" if whole_pixels is None else
                "with pixels the whole file does not have (%s)" %
                first_difference(got, whole_pixels, ("cut", "whole")))
        return "WRONG PIXELS", "loaded, but no reference decoder reads it" if unread else "damaged file loaded"
    if unread:
        return "ok", "not compared: no reference decoder reads this valid file"
    _, w, h, picks_wrong, gw, gh, gl_black = result
    problems = []
    if got.shape != want.shape or not (got == want).all():
        problems.append(first_difference(got, want))
    if picks_wrong:
        problems.append("%d picked channels differ from the pixel copy" % picks_wrong)
    if gl_black and (got[:, :, 3] != 0).all():
        problems.append("GL level 0 (%dx%d) has %d black texels, the picture none" % (gw, gh, gl_black))
    if problems:
        return "WRONG PIXELS", "; ".join(problems)
    return "ok", ""


def compare_platforms(linux, windows, got_linux, got_windows):
    """Detail of a PLATFORMS DIFFER verdict, or None when both platforms did
    the same: refused both, or loaded both with the same bytes and GL level 0.
    A crash or hang is its own failure and is not compared."""
    if linux[0] not in (0, 1) or windows[0] not in (0, 1):
        return None
    if linux[0] != windows[0]:
        return "loaded on %s, refused on %s" % (("linux", "windows") if linux[0] == 1 else ("windows", "linux"))
    if linux[0] == 0:
        return None
    if not same(got_linux, got_windows):
        return "pixels differ: %s" % first_difference(got_windows, got_linux, ("windows", "linux"))
    if linux[3:] != windows[3:]:
        return "picks and GL level 0 (picks wrong, width, height, black texels): windows %s, linux %s" % (
            windows[3:], linux[3:])
    return None


def read_failures(path):
    """Entries of the known-failure list. A class may carry a platform,
    `windows:refused`: the entry then claims that platform's failures only."""
    entries = []
    if not os.path.exists(path):
        return entries
    for n, line in enumerate(open(path), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split(None, 2)
        platform, _, cls = parts[1].rpartition(":") if len(parts) > 1 else ("", "", "")
        if len(parts) < 3 or cls not in LIST_NAMES or platform not in ("",) + PLATFORMS or (
                platform and cls == "platforms-differ"):
            raise SystemExit("%s:%d: expected 'PATTERN [PLATFORM:]CLASS REASON' with CLASS one of %s, PLATFORM "
                             "one of %s (not for platforms-differ)" %
                             (path, n, ", ".join(LIST_NAMES), ", ".join(PLATFORMS)))
        entries.append({"pattern": parts[0], "class": LIST_NAMES[cls], "platform": platform or None,
                         "reason": parts[2], "line": n, "hits": 0, "listed_as": parts[1]})
    return entries


def table_failures():
    """Refusals the format table itself gives: every file of a refused format,
    and on a platform whose FreeImage does not decode a format, its files
    there. Never stale: a table row holds whether or not a file of it is run."""
    out = []
    for row in FORMAT_TABLE:
        platforms = [None] if row["refused"] else [p for p in PLATFORMS if p not in row["decodes_on"]]
        reason = ("the loader's format table refuses %s: %s" % (row["format"], row["refused"]) if row["refused"]
                  else None)
        for platform in platforms:
            for ext in row["extensions"]:
                for pattern in ("*." + ext, "*." + ext.upper()):
                    out.append({"pattern": pattern, "class": "REFUSED", "platform": platform, "table": True,
                                "reason": reason or "%s's FreeImage does not decode %s" % (platform, row["format"]),
                                "line": 0, "hits": 0, "listed_as": "refused"})
    return out


def listed(failures, name, cls, platform):
    for f in failures:
        if f["class"] == cls and f["platform"] in (None, platform) and fnmatch.fnmatchcase(name, f["pattern"]):
            return f
    return None


def show_pixels(label, a):
    print("  %s (%dx%d, rows top to bottom as the loader stores them):" % (label, a.shape[1], a.shape[0]))
    for row in a[:16]:
        print("   " + " ".join("%02x%02x%02x%02x" % tuple(int(v) for v in p) for p in row[:12]))


def read_loads(results, out_dir, indexed):
    """Pixels of every file the host loaded, by name."""
    gots = {}
    for n, e in indexed:
        r = results[str(n)]
        if r[0] == 1:
            w, h = r[1], r[2]
            gots[e["name"]] = np.fromfile(os.path.join(out_dir, "%d.rgba" % n), dtype=np.uint8).reshape(h, w, 4)
    return gots


def trunc_sample(indexed, every):
    """Every `every`-th cut of each whole file, and always its last three
    (where only trailing bytes are lost); whole files all."""
    if every <= 1:
        return indexed
    out, seen = [], {}
    for n, e in indexed:
        if "whole" in e:
            k = seen[e["whole"]] = seen.get(e["whole"], -1) + 1
            if k % every and e["length"] < e["full_length"] - 3:
                continue
        out.append((n, e))
    return out


def print_table(title, rows):
    heads = ["CRASH", "HANG", "WRONG PIXELS", "REFUSED", "ok", "ok (trailing)", "refused-ok"]
    print("\n%s\n%-8s %s" % (title, "format", " ".join("%13s" % h for h in heads)))
    totals = dict.fromkeys(CLASSES, 0)
    for fmt in sorted(rows):
        print("%-8s %s" % (fmt, " ".join("%13d" % rows[fmt][c] for c in CLASSES)))
        for c in CLASSES:
            totals[c] += rows[fmt][c]
    print("%-8s %s" % ("all", " ".join("%13d" % totals[c] for c in CLASSES)))
    return totals


def result_text(totals, both_loaded, platforms_differ):
    """The run's result in words, as docs/conformance.md carries it."""
    t = totals["linux"]
    n = "{:,}".format
    text = ("%s pictures: %s load exactly, %s cut files load with their whole file's pixels, %s damaged or cut "
            "files are refused." % (n(sum(t.values())), n(t["ok"]), n(t["ok (trailing bytes only)"]),
                                    n(t["refused-ok"])))
    failing = ", ".join("%s %s" % (n(t[c]), c.lower()) for c in ("CRASH", "HANG", "WRONG PIXELS", "REFUSED") if t[c])
    if failing:
        text += " Listed in `tests/conformance/expected-failures.txt`: %s." % failing
    if not (t["CRASH"] or t["HANG"]):
        text += " None crashes or hangs."
    if both_loaded is not None:
        text += (" The Linux library and the 32-bit DLLs load the same %s files with the same bytes; %s differ."
                 % (n(both_loaded), n(platforms_differ)))
    return text + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pictures", required=True)
    ap.add_argument("--host", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--only", action="append", default=[])
    ap.add_argument("--show", action="store_true")
    ap.add_argument("--failures", default=os.path.join(HERE, "expected-failures.txt"))
    ap.add_argument("--win-host", help="the Windows host .exe: load every file under wine too")
    ap.add_argument("--wine-run", help="scripts/wine-run")
    ap.add_argument("--wine-prefix", help="the wine prefix (one wineserver kept alive for the run)")
    ap.add_argument("--win-trunc-every", type=int, default=1,
                    help="under wine, only every N-th cut of each file (and its last three)")
    args = ap.parse_args()
    root = os.path.abspath(args.pictures)
    os.makedirs(args.work, exist_ok=True)
    started = time.monotonic()

    entries = suite_entries(root)
    with open(os.path.join(root, "gen", "manifest.json")) as f:
        for e in json.load(f):
            entries.append(dict(e, name=os.path.join("gen", e["name"])))
    for e in entries:
        e["size"] = os.path.getsize(os.path.join(root, e["name"]))
    entries += make_truncations(root, truncation_sources(entries))
    if args.only:
        keep = [e for e in entries if any(fnmatch.fnmatchcase(e["name"], p) for p in args.only)]
        names = set(e["name"] for e in keep)
        # A cut file is judged against its whole file's load.
        wholes = set(e["whole"] for e in keep if "whole" in e) - names
        entries = [e for e in entries if e["name"] in names or e["name"] in wholes]
        if not keep:
            raise SystemExit("no picture matches %s" % " ".join(args.only))

    jobs = max(1, args.jobs)
    everything = list(enumerate(entries))
    plans = [("linux", Host("linux", [args.host]), everything)]
    if args.win_host:
        plans.append(("windows", Host("windows", [args.wine_run, "--prefix", args.wine_prefix, args.win_host],
                                      wine=True), trunc_sample(everything, args.win_trunc_every)))
    results, gots, seconds, loaded_sets = {}, {}, {}, {}
    for platform, host, indexed in plans:
        t0 = time.monotonic()
        work = os.path.join(args.work, platform) if args.win_host else args.work
        if host.wine:
            # One wineserver for every host process of the run, started on
            # this display; the warm-up starts wine's helpers outside any load.
            subprocess.run([args.wine_run, "--prefix", args.wine_prefix, "--start-server", args.win_host],
                           check=True)
        try:
            res, out_dir = load_all(host, work, indexed, root, jobs)
        finally:
            if host.wine:
                subprocess.run([args.wine_run, "--prefix", args.wine_prefix, "--stop-server"])
        results[platform] = res
        gots[platform] = read_loads(res, out_dir, indexed)
        loaded_sets[platform] = set(n for n, _ in indexed)
        seconds[platform] = time.monotonic() - t0
    with multiprocessing.Pool(jobs) as pool:
        judged = pool.map(expected_of, [(root, e) for e in entries], chunksize=16)

    failures = read_failures(args.failures) + table_failures()
    rows, report = {p: {} for p, _, _ in plans}, []
    disagreeing = []
    both_loaded = 0  # files loaded on both platforms with the same bytes

    def record(e, platform, cls, detail):
        fmt = fmt_of(e["name"])
        entry = {"name": e["name"], "format": fmt, "platform": platform, "class": cls, "detail": detail}
        if cls in FAILING:
            hit = listed(failures, e["name"], cls, platform)
            if hit:
                hit["hits"] += 1
                entry["listed"] = hit["reason"]
        report.append(entry)
        return entry

    for n, e in enumerate(entries):
        if args.only and not any(fnmatch.fnmatchcase(e["name"], p) for p in args.only):
            continue
        want, ref, disagree = judged[n]
        if disagree:
            disagreeing.append((e["name"], ref, disagree))
        note = ""
        if disagree:
            note = " [references disagree: %s]" % "; ".join(d for _, d in disagree)
        for platform, _, _ in plans:
            if n not in loaded_sets[platform]:
                continue
            got = gots[platform].get(e["name"])
            cls, detail = judge(e, results[platform][str(n)], got, want, gots[platform].get(e.get("whole")))
            if cls == "WRONG PIXELS":
                detail += note
            rows[platform].setdefault(fmt_of(e["name"]), dict.fromkeys(CLASSES, 0))[cls] += 1
            record(e, platform, cls, detail)
            if args.show:
                print("%s (%s): %s%s" % (e["name"], platform, cls, " - " + detail if detail else ""))
                if got is not None:
                    show_pixels("loaded", got)
                if want is not None and platform == "linux":
                    show_pixels("expected (%s)" % ref, want)
        if len(plans) == 2 and all(n in loaded_sets[p] for p in PLATFORMS):
            differ = compare_platforms(results["linux"][str(n)], results["windows"][str(n)],
                                       gots["linux"].get(e["name"]), gots["windows"].get(e["name"]))
            if differ:
                record(e, "both", "PLATFORMS DIFFER", differ)
            elif results["linux"][str(n)][0] == 1:
                both_loaded += 1

    with open(os.path.join(args.work, "report.json"), "w") as f:
        json.dump(report, f, indent=1)

    totals = {}
    for platform, _, _ in plans:
        totals[platform] = print_table("%s (%.0f s)" % (platform, seconds[platform]), rows[platform])

    def label(r):
        return r["name"] if r["platform"] == "linux" and len(plans) == 1 else "%s [%s]" % (r["name"], r["platform"])
    unlisted = [r for r in report if r["class"] in FAILING and "listed" not in r]
    for cls in ("CRASH", "HANG", "PLATFORMS DIFFER", "WRONG PIXELS", "REFUSED"):
        group = [r for r in report if r["class"] == cls]
        if not group:
            continue
        print("\n== %s: %d files" % (cls, len(group)))
        for r in group:
            mark = "   (listed: %s)" % r["listed"] if "listed" in r else "   NOT LISTED"
            print("  %s  %s%s" % (label(r), r["detail"], mark))

    if len(plans) == 2:
        # Files whose verdict is not the same on both platforms, by pair of classes.
        by_name = {}
        for r in report:
            if r["platform"] in PLATFORMS:
                by_name.setdefault(r["name"], {})[r["platform"]] = r["class"]
        pairs = {}
        for name, c in by_name.items():
            if len(c) == 2 and c["linux"] != c["windows"]:
                pairs.setdefault((c["linux"], c["windows"]), []).append(name)
        if pairs:
            print("\n== classes that differ between the platforms (linux -> windows)")
            for (cl, cw), names in sorted(pairs.items()):
                print("  %s -> %s: %d files, e.g. %s" % (cl, cw, len(names), ", ".join(names[:3])))

    if disagreeing:
        # One line per layout (the sizes of one generated layout together).
        groups = {}
        for name, ref, disagree in disagreeing:
            key = re.sub(r"_\d+x\d+(_key)?\.", "_*.", name) if name.startswith("gen/") else name
            groups.setdefault((key, ref, tuple(k for k, _ in disagree)), []).append((name, disagree))
        print("\n== references disagree: %d files (expected pixels are the first reference's)" % len(disagreeing))
        for (key, ref, _), files in groups.items():
            name, disagree = files[-1]
            example = "" if name == key else name + ": "
            print("  %s%s  %s used; %s%s" % (key, " (%d files)" % len(files) if len(files) > 1 else "", ref,
                                             example, "; ".join(d for _, d in disagree)))

    unverified = sorted(set(r["name"] for r in report if r["class"] == "ok" and r["detail"]))
    if unverified:
        print("\n== loaded but not compared (no reference decoder reads them): %d files" % len(unverified))
        for name in unverified:
            print("  %s" % name)

    run = set(p for p, _, _ in plans)
    stale = [f for f in failures if f["hits"] == 0 and not f.get("table") and (f["platform"] in run or (
        f["platform"] is None and (f["class"] != "PLATFORMS DIFFER" or len(run) == 2)))]
    if args.only:
        stale = []  # a partial run cannot tell which entries still fail
    if args.win_trunc_every > 1:
        stale = [f for f in stale if f["platform"] != "windows"]  # a sample cannot tell either
    status = 0
    if unlisted:
        status = 1
        print("\nconformance: %d failures not in %s" % (len(unlisted), os.path.relpath(args.failures)))
    if stale:
        status = 1
        print("\nconformance: entries that now pass (remove them from %s):" % os.path.relpath(args.failures))
        for f in stale:
            print("  line %d: %s %s" % (f["line"], f["pattern"], f["listed_as"]))
    listed_count = sum(1 for r in report if "listed" in r)
    with open(os.path.join(args.work, "result.md"), "w") as f:
        f.write(result_text(totals, both_loaded if len(plans) == 2 else None,
                            sum(1 for r in report if r["class"] == "PLATFORMS DIFFER")))
    for platform, _, _ in plans:
        t = totals[platform]
        print("conformance: %s: %d files, %d ok, %d ok (trailing bytes only), %d refused-ok, %.0f s" % (
            platform, sum(t.values()), t["ok"], t["ok (trailing bytes only)"], t["refused-ok"], seconds[platform]))
    if len(plans) == 2:
        print("conformance: %d files loaded the same on both platforms, %d differ" % (
            both_loaded, sum(1 for r in report if r["class"] == "PLATFORMS DIFFER")))
    print("conformance: %d known failures, %d new failures, %d stale entries, %.0f s in all" %
          (listed_count, len(unlisted), len(stale), time.monotonic() - started))
    print("conformance: %s (report: %s)" % ("PASSED" if status == 0 else "FAILED",
                                             os.path.join(args.work, "report.json")))
    return status


if __name__ == "__main__":
    sys.exit(main())
