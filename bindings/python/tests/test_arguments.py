"""Arguments are checked before anything crosses: each call in the tables
must give its error, with a message naming the export, the argument and what
it takes, and leave the host's memory as it was."""
import array
import ctypes
import os
import pathlib
import re
import shutil
import subprocess
import sys

import numpy as np
import pytest
from OpenGL import GL

import orvanefx as fx
from conftest import DATA

PICTURE = os.path.join(DATA, "images", "valid", "rgb24.png")
FILE = pathlib.Path(__file__)  # 4096 bytes and more: enough for every count below
AB, USAGE, SIZE = GL.GL_ARRAY_BUFFER, GL.GL_STATIC_DRAW, GL.GL_BUFFER_SIZE
I32 = "an int from -2147483648 to 2147483647"
U32 = "an int from 0 to 4294967295"


def readonly_numpy(n):
    a = np.zeros(n, np.uint8)
    a.flags.writeable = False
    return a


# Name, export, arguments, error, what the message must hold (a regular expression).
REFUSED = [
    # How many arguments.
    ("extra argument", fx.speed, (1,), TypeError, r"^speed\(\) -> int takes 0 arguments \(1 given\)$"),
    ("missing argument", fx.Render_Color, (1, 2, 3), TypeError,
     r"^Render_Color\(r: float, g: float, b: float, a: float\) -> None takes 4 arguments \(3 given\)$"),
    ("one too many", fx.streamFile, (str(FILE), bytearray(4), 4, 0), TypeError,
     r"^streamFile\(fileName: str \| bytes \| os\.PathLike, buffer: buffer \| int, count: int\) -> int "
     r"takes 3 arguments \(4 given\)$"),
    # Ints within the C type's range.
    ("int above 32 bits", fx.Texture_Filter, (0, 2 ** 40), OverflowError,
     r"^Texture_Filter: argument 2 \(mode\) takes %s, not int 1099511627776$" % I32),
    ("int below int32", fx.Texture_Filter, (0, -2 ** 31 - 1), OverflowError, r"argument 2 \(mode\) takes %s" % I32),
    ("numpy int above 32 bits", fx.Texture_Filter, (0, np.int64(2 ** 33)), OverflowError, r"argument 2 \(mode\)"),
    ("negative unsigned", fx.glIsBufferObj, (-1,), OverflowError,
     r"^glIsBufferObj: argument 1 \(buffer\) takes %s, not int -1$" % U32),
    ("unsigned above 32 bits", fx.glIsBufferObj, (2 ** 32,), OverflowError, U32),
    ("handle above 64 bits", fx.Texture_Width, (2 ** 64,), OverflowError,
     r"^Texture_Width: argument 1 \(texture\) takes a texture handle that the library returned or 0, "
     r"not int 18446744073709551616$"),
    ("handle below 64 bits", fx.Texture_Width, (-2 ** 63 - 1,), OverflowError, r"argument 1 \(texture\)"),
    ("address above 64 bits", fx.streamFile, (str(FILE), 2 ** 64, 1), OverflowError, r"argument 2 \(buffer\)"),
    # Types.
    ("float for an int", fx.Texture_SetName, (0, 1.5), TypeError,
     r"^Texture_SetName: argument 2 \(value\) takes %s, not float 1\.5$" % I32),
    ("str for a float", fx.Render_Color, ("1", 0, 0, 1), TypeError,
     r"^Render_Color: argument 1 \(r\) takes a real number, not str '1'$"),
    ("None for a float", fx.Render_Color, (0, 0, None, 1), TypeError, r"argument 3 \(b\) takes a real number"),
    ("int beyond a double", fx.Render_Color, (0, 0, 0, 10 ** 400), OverflowError,
     r"^Render_Color: argument 4 \(a\) takes a real number, not int$"),
    ("int for a file name", fx.Texture_Load, (12,), TypeError,
     r"^Texture_Load: argument 1 \(fileName\) takes str, bytes, os\.PathLike or None, not int 12$"),
    ("bytearray for a file name", fx.Texture_Load, (bytearray(b"a.png"),), TypeError, r"argument 1 \(fileName\)"),
    ("a path for text", fx.ShuffleString, (pathlib.Path("abcd"),), TypeError,
     r"^ShuffleString: argument 1 \(text\) takes str, bytes or None, not PosixPath$"),
    ("null byte in a file name", fx.streamFile, ("a\0b", bytearray(1), 1), ValueError,
     r"^streamFile: argument 1 \(fileName\) .* not a string with an embedded null byte$"),
    ("str for a buffer", fx.streamFile, (str(FILE), "abcd", 4), TypeError,
     r"^streamFile: argument 2 \(buffer\) takes a writable buffer of count bytes, an int address or None, "
     r"not str 'abcd'$"),
    ("list for a handle", fx.Surface_GenTangents, ([1],), TypeError,
     r"^Surface_GenTangents: argument 1 \(surface\) takes a surface handle that the library returned, not list$"),
    ("float for a buffer", fx.glDeleteBuffersObj, (1, 1.0), TypeError, r"argument 2 \(buffers\) takes a buffer"),
    # Buffers the call writes must be writable.
    ("bytes written", fx.streamFile, (str(FILE), bytes(16), 16), TypeError,
     r"^streamFile: argument 2 \(buffer\) takes a writable buffer of count bytes.*, not read-only bytes$"),
    ("read-only memoryview written", fx.streamFile, (str(FILE), memoryview(bytearray(8)).toreadonly(), 8),
     TypeError, r"not read-only memoryview"),
    ("read-only numpy written", fx.glGenBuffersObj, (1, readonly_numpy(4)), TypeError,
     r"^glGenBuffersObj: argument 2 \(buffers\) takes a writable buffer of 32-bit unsigned ints, 4 bytes per count"
     r".*read-only ndarray$"),
    ("bytes for a parameter", fx.glGetBufferParObj, (AB, SIZE, bytes(4)), TypeError,
     r"argument 3 \(params\) takes a writable buffer of 32-bit signed ints, 4 bytes"),
    ("scattered numpy", fx.streamFile, (str(FILE), np.zeros((4, 4), np.uint8)[:, 1], 4), TypeError,
     r"argument 2 \(buffer\).*contiguous"),
    # Buffers hold the bytes the call reads or writes.
    ("file read past the buffer", fx.streamFile, (str(FILE), bytearray(16), 4096), ValueError,
     r"^streamFile: argument 2 \(buffer\) takes a writable buffer of count bytes, an int address or None, "
     r"not bytearray of 16 bytes, 4096 needed$"),
    ("names past the buffer", fx.glGenBuffersObj, (2, array.array("I", [0])), ValueError,
     r"^glGenBuffersObj: argument 2 \(buffers\) .* not array of 4 bytes, 8 needed$"),
    ("names read past the buffer", fx.glDeleteBuffersObj, (3, np.zeros(2, np.uint32)), ValueError,
     r"argument 2 \(buffers\) .* not ndarray of 8 bytes, 12 needed$"),
    ("parameter past the buffer", fx.glGetBufferParObj, (AB, SIZE, array.array("i")), ValueError,
     r"not array of 0 bytes, 4 needed$"),
    ("data read past the buffer", fx.glBufferDataObj, (AB, 64, bytes(63), USAGE), ValueError,
     r"^glBufferDataObj: argument 3 \(data\) takes a buffer of size bytes, .* 63 bytes, 64 needed$"),
    ("sub-data read past the buffer", fx.glBufferSubDataObj, (AB, 0, 8, (ctypes.c_ubyte * 7)()), ValueError,
     r"argument 4 \(data\) .* not c_ubyte_Array_7 of 7 bytes, 8 needed$"),
    ("vertices short of the count", fx.Surface_SetVerts, (fx.Surface_Make(), array.array("f", [0] * 8), 3), ValueError,
     r"^Surface_SetVerts: argument 2 \(vertices\) takes a buffer of 32-bit floats, 12 bytes per count.* 32 bytes, "
     r"36 needed$"),
    ("triangles short of the count", fx.Surface_SetTris, (fx.Surface_Make(), array.array("i", [0] * 5), 2), ValueError,
     r"argument 2 \(triangles\) .* 20 bytes, 24 needed$"),
    # None only where nothing is touched or the call defines it.
    ("no names to write into", fx.glGenBuffersObj, (1, None), ValueError,
     r"^glGenBuffersObj: argument 2 \(buffers\) takes a writable buffer of 32-bit unsigned ints, 4 bytes per count, "
     r"an int address, not None$"),
    ("no sub-data", fx.glBufferSubDataObj, (AB, 0, 4, None), ValueError, r"argument 4 \(data\) .* not None$"),
]


@pytest.mark.parametrize("export, args, error, message", [r[1:] for r in REFUSED], ids=[r[0] for r in REFUSED])
def test_refused_calls(gl, export, args, error, message):
    before = [bytes(a) for a in args if isinstance(a, (bytes, bytearray))]
    with pytest.raises(error, match=message) as refused:
        export(*args)
    if "given" not in str(refused.value):  # an argument's error is what ctypes raised before, too
        assert isinstance(refused.value, ctypes.ArgumentError)
    assert [bytes(a) for a in args if isinstance(a, (bytes, bytearray))] == before


def test_no_keywords(gl):
    with pytest.raises(TypeError, match=r"^Texture_Filter\(texture: int, mode: int\) -> int takes no keyword "
                                        r"arguments \(mode given\)$"):
        fx.Texture_Filter(0, mode=1)


@pytest.mark.parametrize("form", [str, os.fsencode, pathlib.Path], ids=["str", "bytes", "pathlib"])
def test_file_names_as_str_bytes_or_paths(gl, tmp_path, form):
    path = tmp_path / "bytes.bin"
    path.write_bytes(bytes(range(1, 9)))
    buf = bytearray(8)  # exactly count bytes
    assert fx.streamFile(form(path), buf, 8) == 1
    assert buf == bytes(range(1, 9))
    assert fx.Texture_Load(form(PICTURE)) != 0
    assert fx.Texture_LoadAdv(form(PICTURE), 0) != 0


# Calls at the edge of what they take, and the result each gives.
ACCEPTED = [
    ("count 0, no buffer", lambda: fx.streamFile(str(FILE), None, 0), 1),
    ("no buffer: the library's 0", lambda: fx.streamFile(str(FILE), None, 8), 0),
    ("negative count writes nothing", lambda: fx.streamFile(str(FILE), bytearray(0), -5), 1),
    ("no file name: the library's 0", lambda: fx.streamFile(None, bytearray(4), 4), 0),
    ("no names asked for", lambda: fx.glGenBuffersObj(0, None), None),
    ("largest int", lambda: fx.Texture_SetName(fx.Texture_Make(1, 1, 1), 2 ** 31 - 1), 2 ** 31 - 1),
    ("smallest int", lambda: fx.Texture_SetName(fx.Texture_Make(1, 1, 1), np.int32(-2 ** 31)), -2 ** 31),
    ("largest unsigned", lambda: fx.glIsBufferObj(2 ** 32 - 1), 0),
    ("bool as an int", lambda: fx.Texture_SetName(fx.Texture_Make(1, 1, 1), True), 1),
]


@pytest.mark.parametrize("call, result", [r[1:] for r in ACCEPTED], ids=[r[0] for r in ACCEPTED])
def test_accepted_calls(gl, call, result):
    assert call() == result


def test_buffer_calls_of_exact_size(gl):
    names = np.zeros(2, np.uint32)
    fx.glGenBuffersObj(2, names)
    assert names.all()
    fx.glBindBufferObj(AB, int(names[0]))
    fx.glBufferDataObj(AB, 16, None, USAGE)  # GL's own meaning of no data: a store left unfilled
    fx.glBufferSubDataObj(AB, 12, 4, bytes([1, 2, 3, 4]))
    size = array.array("i", [0])
    fx.glGetBufferParObj(AB, SIZE, size)
    assert size[0] == 16
    fx.glBindBufferObj(AB, 0)
    fx.glDeleteBuffersObj(2, names)
    assert fx.glIsBufferObj(int(names[0])) == 0


def unit_square():
    """A surface over arrays of exactly four vertices and two triangles."""
    corners = [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0]
    arrays = dict(verts=array.array("f", corners), tris=array.array("i", [0, 1, 2, 0, 2, 3]),
                  normals=array.array("f", [0, 0, 1] * 4), coords=array.array("f", corners))
    s = fx.Surface_Make()
    fx.Surface_SetVerts(s, arrays["verts"], 4)
    fx.Surface_SetTris(s, arrays["tris"], 2)
    fx.Surface_SetNormals(s, arrays["normals"])
    fx.Surface_SetCoords(s, arrays["coords"], 0)
    return s, arrays


# What is done to a good surface before tangents are made, and what the
# refusal must say (None: generation runs).
SURFACES = [
    ("as made", lambda s, a: None, None),
    ("normals of three vertices", lambda s, a: fx.Surface_SetNormals(s, array.array("f", [0, 0, 1] * 3)),
     r"the normals hold 36 bytes, 48 needed for 4 vertices"),
    ("coordinates in pairs", lambda s, a: fx.Surface_SetCoords(s, array.array("f", [0] * 8), 0),
     r"the coordinates of set 0 hold 32 bytes, 48 needed for 4 vertices"),
    ("short coordinates of set 1", lambda s, a: fx.Surface_SetCoords(s, array.array("f", [0] * 2), 1), None),
    ("more vertices than normals", lambda s, a: fx.Surface_SetVerts(s, array.array("f", [0] * 15), 5),
     r"the normals hold 48 bytes, 60 needed for 5 vertices; the coordinates of set 0 hold 48 bytes, 60 needed"),
    ("no normals", lambda s, a: fx.Surface_SetNormals(s, None), r"the normals are not set"),
    ("no vertices", lambda s, a: fx.Surface_SetVerts(s, None, 4), r"the vertices are not set"),
    ("no triangles", lambda s, a: fx.Surface_SetTris(s, 0, 2), r"the triangles are not set"),
    ("index past the vertices", lambda s, a: a["tris"].__setitem__(5, 4), r"the triangles name vertex 4 of 4"),
    ("negative index", lambda s, a: a["tris"].__setitem__(0, -1), r"the triangles name vertex -1 of 4"),
    ("no coordinates: nothing is read", lambda s, a: fx.Surface_SetCoords(s, None, 0), None),
    ("normals by address: the host's word", lambda s, a: fx.Surface_SetNormals(s, fx.address_of(a["normals"])),
     None),
]


@pytest.mark.parametrize("change, message", [r[1:] for r in SURFACES], ids=[r[0] for r in SURFACES])
def test_tangent_generation_reads_only_the_arrays(change, message):
    s, arrays = unit_square()
    change(s, arrays)
    entity = fx.Entity_Make()
    good, good_arrays = unit_square()  # the names keep the arrays alive while the surfaces read them
    fx.Entity_Surface(entity, good, 0)
    fx.Entity_Surface(entity, s, 5)  # appends at slot 1
    if message is None:
        fx.Surface_GenTangents(s)
        fx.Entity_GenTangents(entity)
        return
    for export, pattern in ((fx.Surface_GenTangents, r"^Surface_GenTangents: argument 1 \(surface\) takes a surface "
                                                     r"whose arrays hold what tangent generation reads .*not "
                                                     r"surface 0x[0-9a-f]+: "),
                            (fx.Entity_GenTangents, r"^Entity_GenTangents: argument 1 \(entity\) takes an entity .*"
                                                    r"with surface 0x[0-9a-f]+ in slot 1: ")):
        with pytest.raises(ValueError, match=pattern + message):
            export(s if export is fx.Surface_GenTangents else entity)
    assert fx.Surface_GetTangents(s) == 0  # nothing generated


def test_a_missing_library_names_the_variable(tmp_path):
    # A copy of the package without the libraries, and no ORVANEFX_LIB_DIR.
    shutil.copytree(os.path.dirname(fx.__file__), tmp_path / "orvanefx",
                    ignore=shutil.ignore_patterns("__pycache__", "*.so*", "*.dll"))
    env = {k: v for k, v in os.environ.items() if k not in ("ORVANEFX_LIB_DIR", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(tmp_path)
    run = subprocess.run([sys.executable, "-c", "import orvanefx"], env=env, capture_output=True, text=True,
                         cwd=tmp_path)
    if run.returncode == 0:
        pytest.skip("the dynamic loader finds the libraries by soname")
    assert "set ORVANEFX_LIB_DIR to the directory that holds libOrvaneFx.so.1 and libZintuFx.so.1" in run.stderr


# The element type each typed array argument takes, as the reference's array
# table words it: the binding's rules must say the same.
REFERENCE = os.path.join(os.path.dirname(__file__), "..", "..", "..", "docs", "reference.md")
WORDED = {"32-bit floats": r"\bfloats?\b", "32-bit signed ints": r"\bint32\b",
          "32-bit unsigned ints": r"\bunsigned 32-bit\b"}


def test_element_types_are_the_reference_array_table():
    rows = {}
    for line in open(REFERENCE, encoding="utf-8"):
        cells = [c.strip().strip("`") for c in line.strip().strip("|").split("|")]
        if len(cells) == 3 and cells[0].startswith(("Surface_", "gl", "tForm_", "streamFile")):
            rows[(cells[0], cells[1])] = cells[2]
    typed = 0
    for name in fx.__all__:
        export = getattr(fx, name)
        for i, arg in enumerate(getattr(export, "_arg_names", ())):
            doc = " ".join(export.__doc__.split())
            match = re.search(r"\b%s: a (?:writable )?buffer of (32-bit (?:signed |unsigned )?\w+)" % arg, doc)
            if match is None:
                continue
            typed += 1
            layout = rows[(name, arg)]
            assert re.search(WORDED[match.group(1)], layout), (name, arg, layout)
    assert typed == 7  # vertices, triangles, normals, coordinates, a GL parameter, names twice
