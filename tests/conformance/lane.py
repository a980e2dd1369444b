"""The conformance lane's driver: loads every picture through the host, finds
the expected pixels with independent decoders (expect.py), classifies each
file, prints the report and checks it against expected-failures.txt.

Usage: lane.py --pictures DIR --host EXE --work DIR [--jobs N] [--only GLOB]...
               [--show] [--failures FILE]

Classes, worst first: CRASH, WRONG PIXELS (a load whose pixels are not the
picture's, or a damaged file that loaded), REFUSED (a valid file refused),
ok, refused-ok (a damaged file refused).
"""
import argparse
import fnmatch
import json
import multiprocessing
import os
import shutil
import subprocess
import sys
import threading

import numpy as np

import expect

HERE = os.path.dirname(os.path.abspath(__file__))
CLASSES = ["CRASH", "WRONG PIXELS", "REFUSED", "ok", "refused-ok"]
FAILING = {"CRASH", "WRONG PIXELS", "REFUSED"}
LIST_NAMES = {"crash": "CRASH", "wrong-pixels": "WRONG PIXELS", "refused": "REFUSED"}
FORMATS = {"jpg": "jpeg", "jpeg": "jpeg", "tif": "tiff", "tiff": "tiff", "pbm": "pnm", "pgm": "pnm", "ppm": "pnm",
           "pnm": "pnm", "rgb": "sgi", "bw": "sgi", "sgi": "sgi", "ras": "ras", "iff": "iff", "lbm": "iff"}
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

def run_host(host, work, items, log):
    """Loads items [(id, path)] in one host process after another: when one
    crashes, the file it had begun is a crash and the rest go to a new one."""
    results = {}
    pending = list(items)
    while pending:
        listing = os.path.join(work, "list.%d" % threading.get_ident())
        with open(listing, "w") as f:
            for i, p in pending:
                f.write("%s\t%s\n" % (i, p))
        with open(listing) as stdin:
            proc = subprocess.Popen([host, os.path.join(work, "out")], stdin=stdin, stdout=subprocess.PIPE,
                                    stderr=log, text=True)
            begun = None
            for line in proc.stdout:
                parts = line.split()
                if not parts:
                    continue
                if parts[0] == "begin":
                    begun = parts[1]
                elif parts[0] == "done":
                    results[parts[1]] = [int(v) for v in parts[2:]]
                    begun = None
            rc = proc.wait()
        done_ids = set(results)
        if begun is not None:
            results[begun] = ["crash", rc]
        elif rc != 0 and not set(i for i, _ in pending) <= done_ids:
            raise SystemExit("conformance host failed before loading anything (status %d); see %s" %
                             (rc, log.name))
        pending = [(i, p) for i, p in pending if i not in results]
    return results


def load_all(host, work, entries, root, jobs):
    out_dir = os.path.join(work, "out")
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    items = [(str(n), os.path.join(root, e["name"])) for n, e in enumerate(entries)]
    chunks = [items[k::jobs] for k in range(jobs)]
    results = {}
    with open(os.path.join(work, "host.log"), "w") as log:
        threads, parts = [], [None] * jobs

        def work_on(k):
            parts[k] = run_host(host, work, chunks[k], log)
        for k in range(jobs):
            t = threading.Thread(target=work_on, args=(k,))
            t.start()
            threads.append(t)
        for t in threads:
            t.join()
        for p in parts:
            if p is None:
                raise SystemExit("conformance host runner failed")
            results.update(p)
    return results, out_dir


# --- Judging ---------------------------------------------------------------------------

def expected_of(job):
    root, e = job
    if e["ref"] == "none":
        return None, True
    try:
        src = os.path.join(root, "gen", e["source"]) if "source" in e else None
        want = expect.expected(os.path.join(root, e["name"]), e["ref"], src)
        if src is None or e["ref"] != "pillow" or fmt_of(e["name"]) == "dds":
            return want, True
        from_source = expect.expected(src, "pillow")
        if want is None:
            # Pillow does not read this layout; the encoder wrote it
            # losslessly from the source picture.
            return from_source, True
        # Pillow's reading of a lossless file should be the picture the
        # encoder was given; where it is not, the report says so.
        return want, from_source is None or (from_source.shape == want.shape and (from_source == want).all())
    except Exception:
        return None, True


def describe_diff(got, want):
    if got.shape != want.shape:
        return "size %dx%d, expected %dx%d" % (got.shape[1], got.shape[0], want.shape[1], want.shape[0])
    bad = np.argwhere((got != want).any(axis=2))
    y, x = bad[0]
    return "%d of %d pixels differ; first at (%d,%d): got %s, expected %s" % (
        len(bad), got.shape[0] * got.shape[1], x, y, tuple(int(v) for v in got[y, x]),
        tuple(int(v) for v in want[y, x]))


def judge(e, result, got, want, whole_pixels):
    """(class, detail) of one file."""
    if result[0] == "crash":
        return "CRASH", "host died (status %s) while loading it" % result[1]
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
            same = whole_pixels is not None and got.shape == whole_pixels.shape and (got == whole_pixels).all()
            return "WRONG PIXELS", "cut to %d of %d bytes and loaded%s" % (
                e["length"], e["full_length"],
                " (pixels equal the whole file's: only bytes after them were lost)" if same else
                " with pixels the cut file does not hold")
        return "WRONG PIXELS", "loaded, but no reference decoder reads it" if unread else "damaged file loaded"
    if unread:
        return "ok", "not compared: no reference decoder reads this valid file"
    _, w, h, picks_wrong, gw, gh, gl_black = result
    problems = []
    if got.shape != want.shape or not (got == want).all():
        problems.append(describe_diff(got, want))
    if picks_wrong:
        problems.append("%d picked channels differ from the pixel copy" % picks_wrong)
    if gl_black and (got[:, :, 3] != 0).all():
        problems.append("GL level 0 (%dx%d) has %d black texels, the picture none" % (gw, gh, gl_black))
    if problems:
        return "WRONG PIXELS", "; ".join(problems)
    return "ok", ""


def read_failures(path):
    entries = []
    if not os.path.exists(path):
        return entries
    for n, line in enumerate(open(path), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split(None, 2)
        if len(parts) < 3 or parts[1] not in LIST_NAMES:
            raise SystemExit("%s:%d: expected 'PATTERN CLASS REASON' with CLASS one of %s" %
                             (path, n, ", ".join(LIST_NAMES)))
        entries.append({"pattern": parts[0], "class": LIST_NAMES[parts[1]], "reason": parts[2], "line": n,
                        "hits": 0})
    return entries


def listed(failures, name, cls):
    for f in failures:
        if f["class"] == cls and fnmatch.fnmatchcase(name, f["pattern"]):
            return f
    return None


def show_pixels(label, a):
    print("  %s (%dx%d, rows top to bottom as the loader stores them):" % (label, a.shape[1], a.shape[0]))
    for row in a[:16]:
        print("   " + " ".join("%02x%02x%02x%02x" % tuple(int(v) for v in p) for p in row[:12]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pictures", required=True)
    ap.add_argument("--host", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--only", action="append", default=[])
    ap.add_argument("--show", action="store_true")
    ap.add_argument("--failures", default=os.path.join(HERE, "expected-failures.txt"))
    args = ap.parse_args()
    root = os.path.abspath(args.pictures)
    os.makedirs(args.work, exist_ok=True)

    entries = suite_entries(root)
    with open(os.path.join(root, "gen", "manifest.json")) as f:
        for e in json.load(f):
            e = dict(e, name=os.path.join("gen", e["name"]))
            if "source" in e:
                e["source"] = e["source"]
            entries.append(e)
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
    results, out_dir = load_all(args.host, args.work, entries, root, jobs)
    with multiprocessing.Pool(jobs) as pool:
        judged = pool.map(expected_of, [(root, e) for e in entries], chunksize=16)
    wants = [w for w, _ in judged]

    gots = {}
    for n, e in enumerate(entries):
        r = results[str(n)]
        if r[0] == 1:
            w, h = r[1], r[2]
            gots[e["name"]] = np.fromfile(os.path.join(out_dir, "%d.rgba" % n), dtype=np.uint8).reshape(h, w, 4)
    failures = read_failures(args.failures)
    rows, report = {}, []
    for n, e in enumerate(entries):
        if args.only and not any(fnmatch.fnmatchcase(e["name"], p) for p in args.only):
            continue
        got = gots.get(e["name"])
        cls, detail = judge(e, results[str(n)], got, wants[n], gots.get(e.get("whole")))
        if cls == "WRONG PIXELS" and not judged[n][1]:
            detail += " [Pillow's reading differs from the encoder's source picture]"
        fmt = fmt_of(e["name"])
        rows.setdefault(fmt, dict.fromkeys(CLASSES, 0))[cls] += 1
        entry = {"name": e["name"], "format": fmt, "class": cls, "detail": detail}
        if cls in FAILING:
            hit = listed(failures, e["name"], cls)
            if hit:
                hit["hits"] += 1
                entry["listed"] = hit["reason"]
        report.append(entry)
        if args.show:
            print("%s: %s%s" % (e["name"], cls, " - " + detail if detail else ""))
            if got is not None:
                show_pixels("loaded", got)
            if wants[n] is not None:
                show_pixels("expected", wants[n])

    with open(os.path.join(args.work, "report.json"), "w") as f:
        json.dump(report, f, indent=1)

    # The table.
    print("\n%-8s %7s %13s %9s %7s %11s" % ("format", "CRASH", "WRONG PIXELS", "REFUSED", "ok", "refused-ok"))
    totals = dict.fromkeys(CLASSES, 0)
    for fmt in sorted(rows):
        print("%-8s %7d %13d %9d %7d %11d" % ((fmt,) + tuple(rows[fmt][c] for c in CLASSES)))
        for c in CLASSES:
            totals[c] += rows[fmt][c]
    print("%-8s %7d %13d %9d %7d %11d" % (("all",) + tuple(totals[c] for c in CLASSES)))

    unlisted = [r for r in report if r["class"] in FAILING and "listed" not in r]
    for cls in ("CRASH", "WRONG PIXELS", "REFUSED"):
        group = [r for r in report if r["class"] == cls]
        if not group:
            continue
        print("\n== %s: %d files" % (cls, len(group)))
        for r in group:
            mark = "   (listed: %s)" % r["listed"] if "listed" in r else "   NOT LISTED"
            print("  %s  %s%s" % (r["name"], r["detail"], mark))

    unverified = [r for r in report if r["class"] == "ok" and r["detail"]]
    if unverified:
        print("\n== loaded but not compared (no reference decoder reads them): %d files" % len(unverified))
        for r in unverified:
            print("  %s" % r["name"])

    stale = [f for f in failures if f["hits"] == 0]
    if args.only:
        stale = []  # a partial run cannot tell which entries still fail
    status = 0
    if unlisted:
        status = 1
        print("\nconformance: %d failures not in %s" % (len(unlisted), os.path.relpath(args.failures)))
    if stale:
        status = 1
        print("\nconformance: entries that now pass (remove them from %s):" % os.path.relpath(args.failures))
        for f in stale:
            print("  line %d: %s %s" % (f["line"], f["pattern"], f["class"]))
    listed_count = sum(1 for r in report if "listed" in r)
    print("\nconformance: %d files, %d ok, %d refused-ok, %d known failures, %d new failures, %d stale entries" %
          (len(report), totals["ok"], totals["refused-ok"], listed_count, len(unlisted), len(stale)))
    print("conformance: %s (report: %s)" % ("PASSED" if status == 0 else "FAILED",
                                             os.path.join(args.work, "report.json")))
    return status


if __name__ == "__main__":
    sys.exit(main())
