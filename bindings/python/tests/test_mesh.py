"""Surfaces over host arrays of every kind, and the tangents made from them."""
import array
import ctypes

import numpy as np
import pytest

import orvanefx as fx
from conftest import high_addresses

# A unit square in the XY plane facing +z, as two triangles.
VERTS = [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0]
TRIS = [0, 1, 2, 0, 2, 3]
NORMALS = [0, 0, 1] * 4
# u along +x gives the tangent +x with v along normal x tangent (w = +1);
# u along -x gives -x with v against it (w = -1).
COORDS = [
    ([0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0], (1, 0, 0, 1)),
    ([1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0], (-1, 0, 0, -1)),
]

ARRAYS = {
    "array.array": (lambda v: array.array("f", v), lambda v: array.array("i", v)),
    "numpy": (lambda v: np.array(v, np.float32), lambda v: np.array(v, np.int32)),
    "ctypes": (lambda v: (ctypes.c_float * len(v))(*v), lambda v: (ctypes.c_int32 * len(v))(*v)),
    "bytearray": (lambda v: bytearray(array.array("f", v)), lambda v: bytearray(array.array("i", v))),
}


@pytest.mark.parametrize("kind", list(ARRAYS))
@pytest.mark.parametrize("coords, tangent", COORDS, ids=["u along x", "u against x"])
def test_tangents_over_host_arrays(kind, coords, tangent):
    floats, ints = ARRAYS[kind]
    # The surface keeps addresses only: these names keep the arrays alive.
    verts, tris, normals, uv = floats(VERTS), ints(TRIS), floats(NORMALS), floats(coords)
    surface = fx.Surface_Make()
    assert fx.Surface_SetVerts(surface, verts, 4) == surface
    assert fx.Surface_SetTris(surface, tris, 2) == surface
    assert fx.Surface_SetNormals(surface, normals) == fx.address_of(normals)
    assert fx.Surface_SetCoords(surface, uv, 0) == 0
    assert fx.Surface_GetTangents(surface) == 0
    fx.Surface_GenTangents(surface)
    got = fx.array_at(fx.Surface_GetTangents(surface), ctypes.c_float, 16)
    for k in range(4):
        assert tuple(got[4 * k:4 * k + 4]) == pytest.approx(tangent, abs=1e-6), k
    if high_addresses():
        assert min(fx.address_of(a) for a in (verts, normals, uv)) > 2 ** 32


def test_entity_tangents_cover_each_surface():
    entity = fx.Entity_Make()
    keep = []
    for slot, (coords, _) in enumerate(COORDS):
        surface = fx.Surface_Make()
        arrays = [array.array("f", VERTS), array.array("i", TRIS), array.array("f", NORMALS), array.array("f", coords)]
        keep.append(arrays)
        fx.Surface_SetVerts(surface, arrays[0], 4)
        fx.Surface_SetTris(surface, arrays[1], 2)
        fx.Surface_SetNormals(surface, arrays[2])
        fx.Surface_SetCoords(surface, arrays[3], 0)
        fx.Entity_Surface(entity, surface, slot)
    fx.Entity_GenTangents(entity)
    for slot, (_, tangent) in enumerate(COORDS):
        address = fx.Surface_GetTangents(fx.Entity_GetSurface(entity, slot))
        assert tuple(fx.array_at(address, ctypes.c_float, 4)) == pytest.approx(tangent, abs=1e-6)
