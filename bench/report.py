#!/usr/bin/env python3
"""Prints the benchmark table from Google Benchmark JSON files.

    report.py OUT_DIR [--markdown]

Each row compares one workload of the library with a reference measured in the
same run of the same program: ratio = library time / reference time, goal is
the largest ratio that meets the target.
"""
import json
import os
import sys

# workload, program, library measure, reference measure, reference name, goal.
# A measure is a benchmark's name (its time per iteration) or
# "benchmark:counter" (a counter in nanoseconds that it reports).
ROWS = [
    ("Pixel conversion, 1024x1024 24-bit image", "bench_convert", "BM_Convert/24", "BM_Decode/24",
     "FreeImage PNG decode", 0.25),
    ("Pixel conversion, 1024x1024 32-bit image", "bench_convert", "BM_Convert/32", "BM_Decode/32",
     "FreeImage PNG decode", 0.25),
    ("Particle_Update, 50,000 live, spawn order (per particle)", "bench_particles",
     "BM_UpdateSpawnOrder:lib_ns_per_particle", "BM_UpdateSpawnOrder:ref_ns_per_particle",
     "contiguous array, same arithmetic", 2.0),
    ("Particle_Update, 50,000 live, after spawn-and-fade churn (per particle)", "bench_particles",
     "BM_UpdateShuffled:lib_ns_per_particle", "BM_UpdateShuffled:ref_ns_per_particle",
     "contiguous array, same arithmetic", 2.0),
    ("Render_Particle2D, 50,000 in two textures (per particle)", "bench_particles",
     "BM_RenderPacked:lib_ns_per_particle", "BM_RenderPacked:ref_ns_per_particle",
     "identical GL calls from the host", 1.05),
    ("Render_Particle2D, 50,000 scattered records (per particle)", "bench_particles",
     "BM_RenderScattered:lib_ns_per_particle", "BM_RenderScattered:ref_ns_per_particle",
     "identical GL calls from the host", 1.05),
    ("Surface_GenTangents, 0.25M triangles", "bench_tangents", "BM_SurfaceGenTangents/354",
     "BM_ScalarReference/354", "scalar reference, same steps", 0.75),
    ("Surface_GenTangents, 1.0M triangles", "bench_tangents", "BM_SurfaceGenTangents/707",
     "BM_ScalarReference/707", "scalar reference, same steps", 0.75),
    ("Surface_GenTangents, 4.0M triangles", "bench_tangents", "BM_SurfaceGenTangents/1414",
     "BM_ScalarReference/1414", "scalar reference, same steps", 0.75),
    ("Surface_GenTangents, cost per triangle at 4M / at 0.25M", "bench_tangents",
     "BM_SurfaceGenTangents/1414:ns_per_triangle", "BM_SurfaceGenTangents/354:ns_per_triangle",
     "the same call at 0.25M triangles", 1.15),
    ("Surface_GenTangents beside Assimp, 0.25M triangles (no goal)", "bench_tangents", "BM_SurfaceGenTangents/354",
     "BM_AssimpCalcTangentSpace/354", "Assimp CalcTangentSpace: other work, what a user would pick instead", None),
    ("Surface_GenTangents beside Assimp, 1.0M triangles (no goal)", "bench_tangents", "BM_SurfaceGenTangents/707",
     "BM_AssimpCalcTangentSpace/707", "Assimp CalcTangentSpace: other work, what a user would pick instead", None),
    ("SphereInFrustum through the export", "bench_frustum", "BM_SphereInFrustum_Export",
     "BM_SphereInFrustum_Inline", "same arithmetic inlined", None),
    ("CubeFrustumState through the export", "bench_frustum", "BM_CubeFrustumState_Export",
     "BM_CubeFrustumState_Inline", "same arithmetic inlined", None),
]

SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(out_dir, program):
    path = os.path.join(out_dir, program + ".json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)["benchmarks"]


def find(benchmarks, name):
    for b in benchmarks or []:
        full = b["name"]
        if b.get("run_type", "iteration") != "iteration":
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
    return "%.1f ns" % v


def main():
    out_dir = sys.argv[1]
    markdown = "--markdown" in sys.argv
    rows, failed = [], 0
    for workload, program, lib, ref, ref_name, goal in ROWS:
        benchmarks = load(out_dir, program)
        a, b = measure(benchmarks, lib), measure(benchmarks, ref)
        if a is None or b is None:
            rows.append((workload, "not run", ref_name, "-", "-" if goal is None else "<= %g" % goal, "no"))
            failed += goal is not None
            continue
        ratio = a / b
        met = "-" if goal is None else ("yes" if ratio <= goal else "no")
        failed += met == "no"
        rows.append((workload, fmt_time(a), "%s: %s" % (ref_name, fmt_time(b)), "%.3f" % ratio,
                     "-" if goal is None else "<= %g" % goal, met))
    head = ("Workload", "This library", "Reference", "Ratio", "Goal", "Met")
    if markdown:
        print("| " + " | ".join(head) + " |")
        print("|" + "---|" * len(head))
        for r in rows:
            print("| " + " | ".join(r) + " |")
    else:
        widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
        for r in [head] + rows:
            print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
