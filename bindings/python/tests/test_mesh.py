"""Surfaces over host arrays of every kind, and the tangents made from them."""
import array
import ctypes
import gc
import re
import weakref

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
    "memoryview": (lambda v: memoryview(bytearray(array.array("f", v))).cast("f"),
                   lambda v: memoryview(bytearray(array.array("i", v))).cast("i")),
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


class Vec3(ctypes.Structure):
    _fields_ = [("x", ctypes.c_float), ("y", ctypes.c_float), ("z", ctypes.c_float)]


# Arrays of another element type than the export reads, which the library
# would take as 32-bit floats or ints: refused, naming the type it takes.
F32, I32, U32 = "32-bit floats", "32-bit signed ints", "32-bit unsigned ints"
WRONG_TYPES = [
    ("numpy float64 vertices", fx.Surface_SetVerts, lambda s: (s, np.zeros(12), 4), F32, "64-bit floats ('d')"),
    ("numpy int64 triangles", fx.Surface_SetTris, lambda s: (s, np.zeros(6, np.int64), 2), I32, "64-bit signed ints"),
    ("float triangles", fx.Surface_SetTris, lambda s: (s, array.array("f", [0] * 6), 2), I32, "32-bit floats"),
    ("int normals", fx.Surface_SetNormals, lambda s: (s, np.zeros(12, np.int32)), F32, "32-bit signed ints ('i')"),
    ("float16 coordinates", fx.Surface_SetCoords, lambda s: (s, np.zeros(24, np.float16), 0), F32, "16-bit floats"),
    ("big-endian floats", fx.Surface_SetVerts, lambda s: (s, np.zeros(12, ">f4"), 4), F32, "elements of another"),
    ("bytes as vertices", fx.Surface_SetVerts, lambda s: (s, bytearray(48), 4), F32, "8-bit unsigned ints"),
    ("ctypes structures", fx.Surface_SetVerts, lambda s: (s, (Vec3 * 4)(), 4), F32, "elements of another layout"),
    ("signed buffer names", fx.glGenBuffersObj, lambda s: (1, np.zeros(1, np.int32)), U32, "32-bit signed ints"),
    ("float parameter", fx.glGetBufferParObj, lambda s: (0x8892, 0x8764, array.array("f", [0])), I32, "32-bit floats"),
]


@pytest.mark.parametrize("export, args, takes, got", [r[1:] for r in WRONG_TYPES], ids=[r[0] for r in WRONG_TYPES])
def test_arrays_of_another_element_type_are_refused(gl, export, args, takes, got):
    surface = fx.Surface_Make()
    with pytest.raises(TypeError, match=r"^%s: argument \d \(\w+\) takes a (writable )?buffer of %s.*, not \w+%s" % (
            export.__name__, takes, "" if got is None else " of " + re.escape(got))):
        export(*args(surface))


def test_arrays_of_the_element_type_in_any_layout(gl):
    surface = fx.Surface_Make()
    assert fx.Surface_SetVerts(surface, np.zeros((4, 3), np.float32), 4) == surface  # rows of x, y, z
    assert fx.Surface_SetTris(surface, (ctypes.c_int32 * 6)(), 2) == surface
    assert fx.Surface_SetColors(surface, bytes(16)) != 0  # never read: any layout


def made_then_dropped(coords):
    """A surface over temporaries only: the caller keeps no array."""
    s = fx.Surface_Make()
    fx.Surface_SetVerts(s, np.array(VERTS, np.float32), 4)
    fx.Surface_SetTris(s, array.array("i", TRIS), 2)
    fx.Surface_SetNormals(s, (ctypes.c_float * 12)(*NORMALS))
    fx.Surface_SetCoords(s, np.array(coords, np.float32), 0)
    return s


def test_a_surface_keeps_its_arrays_alive(gl):
    surfaces = [(made_then_dropped(coords), tangent) for coords, tangent in COORDS]
    gc.collect()
    # Fill the freed blocks, were they freed, with other floats.
    litter = [np.full(12, 7.5, np.float32) for _ in range(2000)]  # noqa: F841
    for surface, tangent in surfaces:
        fx.Surface_GenTangents(surface)
        got = fx.array_at(fx.Surface_GetTangents(surface), ctypes.c_float, 16)
        for k in range(4):
            assert tuple(got[4 * k:4 * k + 4]) == pytest.approx(tangent, abs=1e-6), k


def test_a_replaced_array_is_let_go_and_a_kept_one_cannot_be_resized(gl):
    s = fx.Surface_Make()
    first, second = np.array(VERTS, np.float32), array.array("f", VERTS)
    gone = weakref.ref(first)
    fx.Surface_SetVerts(s, first, 4)
    del first
    gc.collect()
    assert gone() is not None  # the surface holds it
    fx.Surface_SetVerts(s, second, 4)
    gc.collect()
    assert gone() is None  # replaced: let go
    with pytest.raises(BufferError):
        second.extend([0.0] * 1000)  # would move the floats the surface points at
    coords = [np.array(c, np.float32) for c, _ in COORDS]
    held = weakref.ref(coords[1])
    fx.Surface_SetCoords(s, coords[1], 3)  # another set is held apart from set 0
    fx.Surface_SetCoords(s, coords[0], 0)
    del coords
    gc.collect()
    assert held() is not None


def test_unreadable_addresses_are_refused(gl):
    s = fx.Surface_Make()
    fx.Surface_SetVerts(s, array.array("f", VERTS), 4)
    fx.Surface_SetTris(s, array.array("i", TRIS), 2)
    fx.Surface_SetCoords(s, array.array("f", COORDS[0][0]), 0)
    fx.Surface_SetNormals(s, 4096)  # an int address the host made up
    with pytest.raises(ValueError, match=r"the normals at 0x1000 are not readable for 48 bytes"):
        fx.Surface_GenTangents(s)
    with pytest.raises(ValueError, match=r"^Surface_SetTris: argument 2 \(triangles\) .* not int 64, which is not "
                                         r"readable for 24 bytes$"):
        fx.Surface_SetTris(s, 64, 2)
    with pytest.raises(ValueError, match=r"^glBufferDataObj: argument 3 \(data\) .* which is not readable for 16"):
        fx.glBufferDataObj(0x8892, 16, ctypes.c_void_p(4660), 0x88E4)
