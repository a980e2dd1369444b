#!/usr/bin/env python3
"""Prints the benchmark table from Google Benchmark JSON files.

    report.py OUT_DIR [--markdown] [--json FILE] [--doc FILE [--force]]
              [--cpu MODEL] [--cpu-family F] [--cpu-model M] [--cores N]
              [--load-start L] [--load-end L] [--core K]
    report.py --from-json FILE --check-doc DOC

OUT_DIR holds one directory per run (run-1, run-2, ...), each with one JSON
file per program; a directory of JSON files without run directories counts as
one run. Each row compares one workload of the library with a reference
measured in the same run of the same program: ratio = library time /
reference time. A row's ratio is the median of its ratios over the runs, and
its spread is their lowest and highest; the times shown are medians too. goal
is the largest ratio that meets the target, None for rows shown as context.

The machine options describe where the runs were made: the processor, its
family and model numbers (/proc/cpuinfo), its core count, the one-minute load average when the runs started and ended, and
the core they were pinned to ("none" when they were not). A row whose spread
reaches across its goal (some runs meet it, others do not) gets a warning on
standard error: its verdict is the median's, but the machine was not steady
enough to trust it.

--json writes the rows, medians, spreads, goals, the machine and the date;
--markdown prints the table as docs/benchmarks.md carries it; --doc replaces
the table in that file between the generated-table markers, and is refused
(exit status 1, the file untouched) when either load average is above 2,
unless --force. The exit status is 1 when a row with a goal misses it or did
not run.

--from-json FILE --check-doc DOC makes the table and its caption from the
rows --json wrote and fails (exit status 1) unless DOC carries exactly that
between its markers: the committed table is the committed results.
"""
import datetime
import json
import os
import statistics
import sys

# workload, program, library measure, reference measure, reference name, goal.
# A measure is a benchmark's name (its time per iteration) or
# "benchmark:counter" (a counter in nanoseconds that it reports).
# The host's own code for the same texture (bench_texture_load.cpp): the same
# work, against which every Texture_Load row has its goal: the library does
# more (the checks, the colour key, the half turn) and still costs at most
# 0.95 of it. A power-of-two JPEG
# has none against FreeImage_Load alone: level 0 and GLU's chain, which the
# loader must make, take about as long as the decode itself.
HOST_GL_LOAD = ("FreeImage_Load, FreeImage_ConvertTo32Bits and gluBuild2DMipmaps from the host, "
                "the same texture by hand")

# Tangent generation's references (bench_tangents.cpp, bench/README.md).
TIGHT_SCALAR = "tight scalar loop, same steps and roundings"
TANGENT_FLOOR = "its input bytes read once and its output bytes written once"

ROWS = [
    ("Pixel conversion, 1024x1024 24-bit image", "bench_convert", "BM_ConvertOverFreeImage/24:lib_ns",
     "BM_ConvertOverFreeImage/24:ref_ns", "FreeImage_ConvertTo32Bits, same bitmap", 0.35),
    ("Pixel conversion, 1024x1024 32-bit image", "bench_convert", "BM_ConvertOverFreeImage/32:lib_ns",
     # For a 32-bit bitmap FreeImage_ConvertTo32Bits is FreeImage_Clone, a copy:
     # no conversion that also reorders and keys every pixel can take a third
     # of a copy's time, so the goal here is to cost no more than that copy.
     "BM_ConvertOverFreeImage/32:ref_ns", "FreeImage_ConvertTo32Bits (a clone for 32-bit)", 1.0),
    ("Pixel conversion, 1024x1024 24-bit image", "bench_convert", "BM_ConvertOverCopy/24:lib_ns",
     "BM_ConvertOverCopy/24:ref_ns", "warm malloc + memcpy of the 4 MB result", None),
    ("Pixel conversion, 1024x1024 32-bit image", "bench_convert", "BM_ConvertOverCopy/32:lib_ns",
     "BM_ConvertOverCopy/32:ref_ns", "warm malloc + memcpy of the 4 MB result", None),
    ("Pixel conversion, 1024x1024 24-bit image", "bench_convert", "BM_ConvertOverDecode/24:lib_ns",
     "BM_ConvertOverDecode/24:ref_ns", "FreeImage PNG decode of the file", None),
    ("Pixel conversion, 1024x1024 32-bit image", "bench_convert", "BM_ConvertOverDecode/32:lib_ns",
     "BM_ConvertOverDecode/32:ref_ns", "FreeImage PNG decode of the file", None),
    ("Particle_Update, 50,000 live, spawn order (per particle)", "bench_particles",
     "BM_UpdateSpawnOrder:lib_ns_per_particle", "BM_UpdateSpawnOrder:ref_ns_per_particle",
     "contiguous array, same arithmetic", 1.10),
    ("Particle_Update, 50,000 live, after spawn-and-fade churn (per particle)", "bench_particles",
     "BM_UpdateShuffled:lib_ns_per_particle", "BM_UpdateShuffled:ref_ns_per_particle",
     "contiguous array, same arithmetic", 1.45),
    ("Render_Particle2D, 50,000 in two textures (per particle)", "bench_particles",
     "BM_RenderPacked:lib_ns_per_particle", "BM_RenderPacked:ref_ns_per_particle",
     "identical GL calls from the host", 1.05),
    ("Render_Particle2D, 50,000 in two textures (per particle)", "bench_particles",
     "BM_RenderPackedArrays:lib_ns_per_particle", "BM_RenderPackedArrays:ref_ns_per_particle",
     "same squares from client vertex arrays (what immediate mode costs on this driver)", None),
    ("Render_Particle2D, 50,000 scattered records (per particle)", "bench_particles",
     "BM_RenderScattered:lib_ns_per_particle", "BM_RenderScattered:ref_ns_per_particle",
     "identical GL calls from the host", 1.05),
    ("tForm_Begin, Render3D_Point x10,000, tForm_End, coordinates read back (per point)", "bench_feedback",
     "BM_FeedbackProjection:lib_ns_per_point", "BM_FeedbackProjection:ref_ns_per_point",
     "the same window coordinates computed on the CPU from the same matrices", None),
    ("Texture_Upload, 1024x1024", "bench_texture_transfer", "BM_Upload/1024:lib_ns", "BM_Upload/1024:ref_ns",
     "glTexImage2D of the same pixels from the host", None),
    ("Texture_Upload, 2048x2048", "bench_texture_transfer", "BM_Upload/2048:lib_ns", "BM_Upload/2048:ref_ns",
     "glTexImage2D of the same pixels from the host", None),
    ("Texture_Grab, 1024x1024", "bench_texture_transfer", "BM_Grab/1024:lib_ns", "BM_Grab/1024:ref_ns",
     "glCopyTexImage2D of the same rectangle from the host", None),
    ("Texture_Grab, 2048x2048", "bench_texture_transfer", "BM_Grab/2048:lib_ns", "BM_Grab/2048:ref_ns",
     "glCopyTexImage2D of the same rectangle from the host", None),
    ("Surface_GenTangents, 0.25M triangles (per triangle)", "bench_tangents", "BM_Tangents/354:lib_ns_per_triangle",
     "BM_Tangents/354:ref_ns_per_triangle", TIGHT_SCALAR, 0.75),
    ("Surface_GenTangents, 1.0M triangles (per triangle)", "bench_tangents", "BM_Tangents/707:lib_ns_per_triangle",
     "BM_Tangents/707:ref_ns_per_triangle", TIGHT_SCALAR, 0.75),
    ("Surface_GenTangents, 4.0M triangles (per triangle)", "bench_tangents", "BM_Tangents/1414:lib_ns_per_triangle",
     "BM_Tangents/1414:ref_ns_per_triangle", TIGHT_SCALAR, 0.75),
    ("Surface_GenTangents, 16M triangles (per triangle)", "bench_tangents", "BM_Tangents/2828:lib_ns_per_triangle",
     "BM_Tangents/2828:ref_ns_per_triangle", TIGHT_SCALAR, 0.75),
    ("Surface_GenTangents, 0.25M triangles, beside the floor (per triangle)", "bench_tangents",
     "BM_TangentsFloor/354:lib_ns_per_triangle", "BM_TangentsFloor/354:ref_ns_per_triangle", TANGENT_FLOOR, 1.5),
    ("Surface_GenTangents, 1.0M triangles, beside the floor (per triangle)", "bench_tangents",
     "BM_TangentsFloor/707:lib_ns_per_triangle", "BM_TangentsFloor/707:ref_ns_per_triangle", TANGENT_FLOOR, 1.5),
    ("Surface_GenTangents, 4.0M triangles, beside the floor (per triangle)", "bench_tangents",
     "BM_TangentsFloor/1414:lib_ns_per_triangle", "BM_TangentsFloor/1414:ref_ns_per_triangle", TANGENT_FLOOR, 1.5),
    ("Surface_GenTangents, 16M triangles, beside the floor (per triangle)", "bench_tangents",
     "BM_TangentsFloor/2828:lib_ns_per_triangle", "BM_TangentsFloor/2828:ref_ns_per_triangle", TANGENT_FLOOR, 1.5),
    ("Surface_GenTangents, cost per triangle at 4M / at 0.25M", "bench_tangents",
     "BM_Tangents/1414:lib_ns_per_triangle", "BM_Tangents/354:lib_ns_per_triangle",
     "the same call at 0.25M triangles", 1.1),
    ("Surface_GenTangents beside Assimp, 0.25M triangles (per triangle)", "bench_tangents",
     "BM_Tangents/354:lib_ns_per_triangle", "BM_AssimpCalcTangentSpace/354:ns_per_triangle",
     "Assimp CalcTangentSpace: other work, what a user would pick instead", None),
    ("Surface_GenTangents beside Assimp, 1.0M triangles (per triangle)", "bench_tangents",
     "BM_Tangents/707:lib_ns_per_triangle", "BM_AssimpCalcTangentSpace/707:ns_per_triangle",
     "Assimp CalcTangentSpace: other work, what a user would pick instead", None),
    ("PNG check, 1024x1024 RGB photo-like picture", "bench_png_check", "BM_CheckOverDecode/1024/24:lib_ns",
     "BM_CheckOverDecode/1024/24:ref_ns", "FreeImage_LoadFromMemory of the same file", 0.45),
    ("PNG check, 1024x1024 RGBA photo-like picture", "bench_png_check", "BM_CheckOverDecode/1024/32:lib_ns",
     "BM_CheckOverDecode/1024/32:ref_ns", "FreeImage_LoadFromMemory of the same file", 0.45),
    ("PNG check, 2048x2048 RGB photo-like picture", "bench_png_check", "BM_CheckOverDecode/2048/24:lib_ns",
     "BM_CheckOverDecode/2048/24:ref_ns", "FreeImage_LoadFromMemory of the same file", 0.45),
    ("PNG check, 2048x2048 RGBA photo-like picture", "bench_png_check", "BM_CheckOverDecode/2048/32:lib_ns",
     "BM_CheckOverDecode/2048/32:ref_ns", "FreeImage_LoadFromMemory of the same file", 0.45),
    ("PNG check, 1024x1024 RGB noise (nearly all inflating)", "bench_png_check",
     "BM_CheckOverDecodeNoise/1024/24:lib_ns", "BM_CheckOverDecodeNoise/1024/24:ref_ns",
     "FreeImage_LoadFromMemory of the same file", None),
    ("PNG check, 1024x1024 RGBA noise (nearly all inflating)", "bench_png_check",
     "BM_CheckOverDecodeNoise/1024/32:lib_ns", "BM_CheckOverDecodeNoise/1024/32:ref_ns",
     "FreeImage_LoadFromMemory of the same file", None),
    ("PNG check, 2048x2048 RGB noise (nearly all inflating)", "bench_png_check",
     "BM_CheckOverDecodeNoise/2048/24:lib_ns", "BM_CheckOverDecodeNoise/2048/24:ref_ns",
     "FreeImage_LoadFromMemory of the same file", None),
    ("PNG check, 2048x2048 RGBA noise (nearly all inflating)", "bench_png_check",
     "BM_CheckOverDecodeNoise/2048/32:lib_ns", "BM_CheckOverDecodeNoise/2048/32:ref_ns",
     "FreeImage_LoadFromMemory of the same file", None),
    ("Host SSE loop after Convert_Bitmap, 256x256 24-bit", "bench_host_sse", "BM_AfterConvertBitmap/24:lib_ns",
     "BM_AfterConvertBitmap/24:ref_ns", "the same loop right before the call", 1.05),
    ("Host SSE loop after Convert_Bitmap, 256x256 32-bit", "bench_host_sse", "BM_AfterConvertBitmap/32:lib_ns",
     "BM_AfterConvertBitmap/32:ref_ns", "the same loop right before the call", 1.05),
    ("Host SSE loop after Texture_Load, 64x64 PNG", "bench_host_sse", "BM_AfterTextureLoad:lib_ns",
     "BM_AfterTextureLoad:ref_ns", "the same loop right before the call", 1.05),
    ("Host SSE loop after Surface_GenTangents, 8,192 triangles", "bench_host_sse",
     "BM_AfterSurfaceGenTangents:lib_ns", "BM_AfterSurfaceGenTangents:ref_ns", "the same loop right before the call",
     1.05),
    ("Host SSE loop after Entity_GenTangents, 8,192 triangles", "bench_host_sse", "BM_AfterEntityGenTangents:lib_ns",
     "BM_AfterEntityGenTangents:ref_ns", "the same loop right before the call", 1.05),
    ("Host SSE loop after Particle_Update, 10,000 live", "bench_host_sse", "BM_AfterParticleUpdate:lib_ns",
     "BM_AfterParticleUpdate:ref_ns", "the same loop right before the call", 1.05),
    ("Host SSE loop after a function that leaves the ymm state dirty", "bench_host_sse",
     "BM_AfterDirtyFunction:lib_ns", "BM_AfterDirtyFunction:ref_ns", "the same loop right before the call", None),
    ("SphereInFrustum through the export", "bench_frustum", "BM_SphereInFrustum_Export",
     "BM_SphereInFrustum_Inline", "same arithmetic inlined", None),
    ("CubeFrustumState through the export", "bench_frustum", "BM_CubeFrustumState_Export",
     "BM_CubeFrustumState_Inline", "same arithmetic inlined", None),
    ("Texture_Load, photo-like 1024x1024 JPEG, RGB", "bench_texture_load",
     "BM_Load/jpeg_1024_rgb:lib_ns", "BM_Load/jpeg_1024_rgb:ref_ns", "FreeImage_Load of the same file", None),
    ("Texture_Load, photo-like 2048x2048 JPEG, RGB", "bench_texture_load",
     "BM_Load/jpeg_2048_rgb:lib_ns", "BM_Load/jpeg_2048_rgb:ref_ns", "FreeImage_Load of the same file", None),
    ("Texture_Load, photo-like 1000x700 JPEG, RGB (GLU's size: 1024x512)", "bench_texture_load",
     "BM_Load/jpeg_1000x700_rgb:lib_ns", "BM_Load/jpeg_1000x700_rgb:ref_ns", "FreeImage_Load of the same file", 4.5),
    ("Texture_Load, photo-like 1024x1024 PNG, RGB", "bench_texture_load",
     "BM_Load/png_1024_rgb:lib_ns", "BM_Load/png_1024_rgb:ref_ns", "FreeImage_Load of the same file", 1.45),
    ("Texture_Load, photo-like 1024x1024 PNG, RGBA", "bench_texture_load",
     "BM_Load/png_1024_rgba:lib_ns", "BM_Load/png_1024_rgba:ref_ns", "FreeImage_Load of the same file", 1.45),
    ("Texture_Load, photo-like 2048x2048 PNG, RGB", "bench_texture_load",
     "BM_Load/png_2048_rgb:lib_ns", "BM_Load/png_2048_rgb:ref_ns", "FreeImage_Load of the same file", 1.45),
    ("Texture_Load, photo-like 2048x2048 PNG, RGBA", "bench_texture_load",
     "BM_Load/png_2048_rgba:lib_ns", "BM_Load/png_2048_rgba:ref_ns", "FreeImage_Load of the same file", 1.45),
    ("Texture_Load, photo-like 1000x700 PNG, RGB (GLU's size: 1024x512)", "bench_texture_load",
     "BM_Load/png_1000x700_rgb:lib_ns", "BM_Load/png_1000x700_rgb:ref_ns", "FreeImage_Load of the same file", 1.45),
    ("Texture_Load, photo-like 1024x1024 JPEG, RGB", "bench_texture_load", "BM_LoadBesideHost/jpeg_1024_rgb:lib_ns",
     "BM_LoadBesideHost/jpeg_1024_rgb:ref_ns", HOST_GL_LOAD, 0.95),
    ("Texture_Load, photo-like 2048x2048 JPEG, RGB", "bench_texture_load", "BM_LoadBesideHost/jpeg_2048_rgb:lib_ns",
     "BM_LoadBesideHost/jpeg_2048_rgb:ref_ns", HOST_GL_LOAD, 0.95),
    ("Texture_Load, photo-like 1000x700 JPEG, RGB", "bench_texture_load", "BM_LoadBesideHost/jpeg_1000x700_rgb:lib_ns",
     "BM_LoadBesideHost/jpeg_1000x700_rgb:ref_ns", HOST_GL_LOAD, 0.95),
    ("Texture_Load, photo-like 1024x1024 PNG, RGB", "bench_texture_load", "BM_LoadBesideHost/png_1024_rgb:lib_ns",
     "BM_LoadBesideHost/png_1024_rgb:ref_ns", HOST_GL_LOAD, 0.95),
    ("Texture_Load, photo-like 1024x1024 PNG, RGBA", "bench_texture_load", "BM_LoadBesideHost/png_1024_rgba:lib_ns",
     "BM_LoadBesideHost/png_1024_rgba:ref_ns", HOST_GL_LOAD, 0.95),
    ("Texture_Load, photo-like 2048x2048 PNG, RGB", "bench_texture_load", "BM_LoadBesideHost/png_2048_rgb:lib_ns",
     "BM_LoadBesideHost/png_2048_rgb:ref_ns", HOST_GL_LOAD, 0.95),
    ("Texture_Load, photo-like 2048x2048 PNG, RGBA", "bench_texture_load", "BM_LoadBesideHost/png_2048_rgba:lib_ns",
     "BM_LoadBesideHost/png_2048_rgba:ref_ns", HOST_GL_LOAD, 0.95),
    ("Texture_Load, photo-like 1000x700 PNG, RGB", "bench_texture_load", "BM_LoadBesideHost/png_1000x700_rgb:lib_ns",
     "BM_LoadBesideHost/png_1000x700_rgb:ref_ns", HOST_GL_LOAD, 0.95),
]

# Goals that hold on one processor and not necessarily on another of the same
# instruction set: the table says so beside the goal. Against the scalar
# loop and the floor the kernel's cost is set by how many vector and scalar
# operations the core retires a cycle and what its memory delivers to one
# core; the growth from 0.25M to 4M triangles by how much of the smaller
# mesh the caches hold (bench/README.md).
MICROARCHITECTURE = ("bench_tangents",)

DOC_MAX_LOAD = 2.0
SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
BEGIN = "<!-- bench table: generated -->"
END = "<!-- end of bench table -->"


def run_dirs(out_dir):
    runs = sorted((d for d in os.listdir(out_dir) if d.startswith("run-")), key=lambda d: int(d[4:] or 0))
    return [os.path.join(out_dir, d) for d in runs] or [out_dir]


def run_date(out_dir):
    """The day the first run started, from Google Benchmark's context."""
    first = run_dirs(out_dir)[0]
    for name in sorted(os.listdir(first)):
        if name.endswith(".json"):
            with open(os.path.join(first, name)) as f:
                date = json.load(f).get("context", {}).get("date", "")
            if date:
                return date[:10]
    return None


def load(run_dir, program):
    path = os.path.join(run_dir, program + ".json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)["benchmarks"]


def find(benchmarks, name):
    for b in benchmarks or []:
        full = b["name"]
        if b.get("run_type", "iteration") != "iteration" or "error_occurred" in b:
            continue
        if full == name or full.startswith(name + "/"):
            return b
    return None


def measure(benchmarks, what):
    name, _, counter = what.partition(":")
    b = find(benchmarks, name)
    if b is None:
        return None
    if counter:
        return b.get(counter)
    return b["real_time"] * SCALE[b.get("time_unit", "ns")]


def fmt_time(v):
    if v >= 1e6:
        return "%.2f ms" % (v / 1e6)
    if v >= 1e3:
        return "%.1f us" % (v / 1e3)
    return "%.2f ns" % v


def evaluate(out_dir):
    """One dict per row: the measures of every run that gave both, and their medians and spreads."""
    runs = run_dirs(out_dir)
    cache = {}
    rows = []
    for workload, program, lib, ref, ref_name, goal in ROWS:
        libs, refs, ratios = [], [], []
        for run in runs:
            if (run, program) not in cache:
                cache[run, program] = load(run, program)
            a, b = measure(cache[run, program], lib), measure(cache[run, program], ref)
            if a is not None and b is not None and b > 0:
                libs.append(a)
                refs.append(b)
                ratios.append(a / b)
        row = {"workload": workload, "program": program, "reference": ref_name, "goal": goal, "runs": len(ratios),
               "goal_depends_on_microarchitecture": goal is not None and program in MICROARCHITECTURE}
        if ratios:
            row["library_ns"] = {"median": statistics.median(libs), "min": min(libs), "max": max(libs)}
            row["reference_ns"] = {"median": statistics.median(refs), "min": min(refs), "max": max(refs)}
            row["ratio"] = {"median": statistics.median(ratios), "min": min(ratios), "max": max(ratios),
                            "each_run": ratios}
            row["met"] = None if goal is None else statistics.median(ratios) <= goal
            row["spread_crosses_goal"] = goal is not None and min(ratios) <= goal < max(ratios)
        else:
            row["met"] = None if goal is None else False
        rows.append(row)
    return rows, len(runs)


def table(rows):
    head = ("Workload", "This library", "Reference", "Ratio (median)", "Spread over runs", "Goal", "Met")
    lines = []
    for r in rows:
        goal = "no goal" if r["goal"] is None else "<= %g" % r["goal"]
        if r.get("goal_depends_on_microarchitecture"):
            goal += " (depends on the microarchitecture)"
        met = "-" if r["goal"] is None else ("yes" if r["met"] else "no")
        if r.get("spread_crosses_goal"):
            met += " (spread crosses)"
        if "ratio" not in r:
            lines.append((r["workload"], "not run", r["reference"], "-", "-", goal, met))
            continue
        q = r["ratio"]
        lines.append((r["workload"], fmt_time(r["library_ns"]["median"]),
                      "%s: %s" % (r["reference"], fmt_time(r["reference_ns"]["median"])),
                      "%.3f" % q["median"], "%.3f-%.3f (%d runs)" % (q["min"], q["max"], r["runs"]), goal, met))
    return head, lines


def markdown(head, lines):
    out = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    out += ["| " + " | ".join(r) + " |" for r in lines]
    return "\n".join(out) + "\n"


def plain(head, lines):
    widths = [max(len(str(r[i])) for r in lines + [head]) for i in range(len(head))]
    return "\n".join("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip() for r in [head] + lines) + "\n"


def block_in(path):
    """The text of path, and where its generated block starts and ends."""
    with open(path) as f:
        text = f.read()
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        raise SystemExit("%s: no %s ... %s markers" % (path, BEGIN, END))
    return text, start + len(BEGIN), end


def replace_in_doc(path, block):
    text, start, end = block_in(path)
    with open(path, "w") as f:
        f.write(text[:start] + "\n" + block + text[end:])


def generated_block(rows, machine, date, runs):
    head, lines = table(rows)
    caption = ("One machine's figures: %s; median of %d runs of each program. The ratios and their goals are "
               "what holds on any machine (see the text above for the exceptions); the absolute times are this "
               "machine's.\n" % (describe(machine, date), runs))
    return caption + "\n" + markdown(head, lines)


def check_doc(json_path, doc):
    with open(json_path) as f:
        results = json.load(f)
    want = generated_block(results["rows"], results["machine"], results["date"], results["runs"])
    text, start, end = block_in(doc)
    if text[start:end] != "\n" + want:
        sys.stderr.write("report.py: the table in %s is not the one %s makes (scripts/bench --doc writes both)\n"
                         % (doc, json_path))
        return 1
    print("report.py: the table in %s is %s's" % (doc, json_path))
    return 0


def option(name):
    if name in sys.argv:
        i = sys.argv.index(name)
        if i + 1 < len(sys.argv):
            return sys.argv[i + 1]
        raise SystemExit("%s needs a value" % name)
    return None


def machine_info():
    """The machine options as one record; a load average is a float or None."""
    def load(name):
        v = option(name)
        return None if v is None else float(v)
    cores = option("--cores")
    return {"cpu": option("--cpu") or "unknown processor", "cpu_family": option("--cpu-family"),
            "cpu_model": option("--cpu-model"), "cores": int(cores) if cores else None,
            "load_start": load("--load-start"), "load_end": load("--load-end"),
            "pinned_core": option("--core") or "none"}


def describe(machine, date):
    """One machine's figures in words, for the table's caption."""
    cores = "%d cores" % machine["cores"] if machine["cores"] else "cores unknown"
    load = ", ".join("%s %s" % (v, when) for v, when in ((machine["load_start"], "at the start"),
                                                          (machine["load_end"], "at the end")) if v is not None)
    pinned = machine["pinned_core"]
    family = ", ".join("%s %s" % (what, machine.get(key)) for what, key in (("family", "cpu_family"),
                                                                           ("model", "cpu_model"))
                       if machine.get(key))
    cpu = "%s (%s)" % (machine["cpu"], family) if family else machine["cpu"]
    return "%s, %s, %s; load average %s; %s" % (
        cpu, cores, date, load or "unknown",
        "each program pinned to core %s" % pinned if pinned != "none" else "programs not pinned")


def spread_warnings(rows):
    for r in rows:
        if r.get("spread_crosses_goal"):
            q = r["ratio"]
            sys.stderr.write("warning: %s: the ratio ranged over %.3f-%.3f across the runs, across its goal of %g; "
                             "the verdict is the median's (%.3f), rerun on a quiet machine before trusting it\n"
                             % (r["workload"], q["min"], q["max"], r["goal"], q["median"]))


def main():
    if option("--from-json"):
        return check_doc(option("--from-json"), option("--check-doc"))
    out_dir = sys.argv[1]
    machine = machine_info()
    rows, runs = evaluate(out_dir)
    date = run_date(out_dir) or datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
    head, lines = table(rows)
    if "--markdown" in sys.argv:
        sys.stdout.write(markdown(head, lines))
    else:
        sys.stdout.write(plain(head, lines))
    spread_warnings(rows)
    json_path = option("--json")
    if json_path:
        with open(json_path, "w") as f:
            json.dump({"machine": machine, "date": date, "runs": runs, "rows": rows}, f, indent=1)
            f.write("\n")
    doc = option("--doc")
    if doc:
        loads = [v for v in (machine["load_start"], machine["load_end"]) if v is not None]
        if "--force" not in sys.argv and (len(loads) < 2 or max(loads) > DOC_MAX_LOAD):
            sys.stderr.write("report.py: not writing %s: the load average was %s at the start and %s at the end, "
                             "above %g or unknown (--force writes it anyway)\n"
                             % (doc, machine["load_start"], machine["load_end"], DOC_MAX_LOAD))
            return 1
        replace_in_doc(doc, generated_block(rows, machine, date, runs))
    return 1 if any(r["met"] is False for r in rows) else 0


if __name__ == "__main__":
    sys.exit(main())
