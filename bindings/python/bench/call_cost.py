#!/usr/bin/env python3
"""What the package's checks cost: each export below called through the
package and through a bare ctypes function of the same argument and result
types, in alternating rounds, and the ratio of the best round of each.

    call_cost.py [--rounds N] [--calls N] [--json FILE]

Needs no GL context: only exports that make no GL call are timed. The
libraries come from ORVANEFX_LIB_DIR or wherever the package finds them.
"""
import argparse
import ctypes
import json
import platform
import time

import orvanefx as fx
from orvanefx._lib import open_library


def bare(name):
    """The export as a plain ctypes function of the same argument and result
    types, as a host without the package would bind it."""
    export = getattr(fx, name)
    lib = open_library("ZintuFx" if name == "speed" else "OrvaneFx")
    fn = ctypes.CDLL(lib.path)[name] if lib.stdcall is lib.cdecl else ctypes.WinDLL(lib.path)[name]
    fn.argtypes, fn.restype = export._c_types
    return fn


def cases():
    t = fx.Texture_Make(1, 64, 32)
    p = fx.CreateParticle(t)
    e = fx.Entity_Make()
    s = fx.Surface_Make()
    v = fx.CreateValve()
    fx.Texture_InitSystem()
    vector = (ctypes.c_float * 3)(1, 2, 3)
    matrix = (ctypes.c_float * 9)(1, 0, 0, 0, 1, 0, 0, 0, 1)
    verts = (ctypes.c_float * 12)()
    kind = fx.CreateParticle(0)
    fx.Particle_SetAlpha(kind, 1, 0)  # lives on: the list never fills within a run
    return [
        ("Texture_Width(texture)", "Texture_Width", (t,)),
        ("Texture_SetName(texture, int)", "Texture_SetName", (t, 7)),
        ("Particle_GetWeight(particle)", "Particle_GetWeight", (p,)),
        ("Entity_Position(entity, 3 floats)", "Entity_Position", (e, 1.0, 2.0, 3.0)),
        ("Valve_spawnType(valve, int)", "Valve_spawnType", (v, 3)),
        ("PointInFrustum(3 floats)", "PointInFrustum", (1.0, 2.0, 3.0)),
        ("speed()", "speed", ()),
        # Foreign handles: two readability probes (system calls).
        ("tForm_PointI(host vector, host matrix)", "tForm_PointI", (ctypes.addressof(vector), ctypes.addressof(matrix))),
        # A buffer argument, its type and size checked and held by the surface.
        ("Surface_SetVerts(surface, ctypes floats, 4)", "Surface_SetVerts", (s, verts, 4)),
        # Setup calls whose results the package notes.
        ("Entity_Surface(entity, surface, int)", "Entity_Surface", (e, s, 0)),
        ("CreateValve()", "CreateValve", ()),
    ]


def timed(fn, args, calls, rounds_out):
    t0 = time.perf_counter()
    for _ in range(calls):
        fn(*args)
    rounds_out.append((time.perf_counter() - t0) / calls)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--rounds", type=int, default=15)
    ap.add_argument("--calls", type=int, default=20000)
    ap.add_argument("--json")
    a = ap.parse_args()
    rows = []
    for label, name, args in cases():
        checked, plain = getattr(fx, name), bare(name)
        checked(*args), plain(*args)
        times = {"package": [], "ctypes": []}
        for _ in range(a.rounds):  # alternating, so that both see the same machine
            timed(plain, args, a.calls, times["ctypes"])
            timed(checked, args, a.calls, times["package"])
        c, p = min(times["ctypes"]), min(times["package"])
        rows.append({"call": label, "ctypes_ns": round(c * 1e9, 1), "package_ns": round(p * 1e9, 1),
                     "ratio": round(p / c, 2)})
    print("%-40s %10s %10s %6s" % ("call", "ctypes ns", "package ns", "ratio"))
    for r in rows:
        print("%-40s %10.1f %10.1f %6.2f" % (r["call"], r["ctypes_ns"], r["package_ns"], r["ratio"]))
    print("python %s on %s" % (platform.python_version(), platform.processor() or platform.machine()))
    if a.json:
        with open(a.json, "w", encoding="utf-8") as f:
            json.dump({"python": platform.python_version(), "rows": rows}, f, indent=1)


if __name__ == "__main__":
    main()
