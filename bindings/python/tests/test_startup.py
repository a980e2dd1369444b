"""Start-up, library lookup and how Python values cross the boundary."""
import array
import ctypes
import os
import shutil
import subprocess
import sys

import numpy as np
import pytest
from OpenGL import GL

import orvanefx as fx
from conftest import high_addresses


def test_queries_follow_the_driver(gl):
    offered = set(GL.glGetString(GL.GL_EXTENSIONS).split())
    queries = [
        (fx.vv, b"GL_ARB_depth_texture"),
        (fx.glSupportsS3TC, b"GL_S3_s3tc"),
        (fx.glSupportsNiceMip, b"GL_SGIS_generate_mipmap"),
        (fx.glSupportsMultiTexture, b"GL_ARB_multitexture"),
        (fx.glSupportsNVPoint, b"GL_NV_point_sprite"),
        (fx.glSupportsNVA, b"GL_NV_element_array"),
        (fx.glSupportsVBO, b"GL_ARB_vertex_buffer_object"),
        (fx.glVertexObjectSupport, b"GL_ARB_vertex_buffer_object"),
        (fx.glSupportsVertexBlend, b"GL_ARB_vertex_blend"),
    ]
    for query, extension in queries:
        assert query() == (extension in offered), extension
    assert fx.glComp1() == 0 and fx.speed() == 53


def test_libraries_come_from_the_named_directory():
    want = os.environ.get("ORVANEFX_LIB_DIR")
    if not want:
        pytest.skip("ORVANEFX_LIB_DIR is not set")
    for name, file in fx.FILES.items():
        assert fx.library_path(name) == os.path.join(want, file)


def loaded_file(name):
    """The file the library was loaded from, also when it was found by soname."""
    path = fx.library_path(name)
    if os.path.isabs(path):
        return path
    with open("/proc/self/maps") as maps:
        return next(p for p in maps.read().split() if os.path.basename(p).startswith(path))


def lookup(tmp_path, libs_beside, env):
    """Where a copy of the package, run with env, loads the libraries from."""
    package = tmp_path / "orvanefx"
    shutil.copytree(os.path.dirname(fx.__file__), package, ignore=shutil.ignore_patterns("__pycache__", "*.so*", "*.dll"))
    if libs_beside:
        for name in fx.FILES:
            shutil.copy(loaded_file(name), package / fx.FILES[name])
    env = dict({k: v for k, v in os.environ.items() if k != "ORVANEFX_LIB_DIR"}, PYTHONPATH=str(tmp_path), **env)
    code = "import orvanefx as fx; print(fx.library_path('OrvaneFx'), fx.library_path('ZintuFx'))"
    run = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    return run.stdout.split()


def test_lookup_order(tmp_path):
    libdir = os.path.dirname(loaded_file("OrvaneFx"))
    files = [fx.FILES["OrvaneFx"], fx.FILES["ZintuFx"]]
    # The named directory first, even with copies beside the package.
    assert lookup(tmp_path / "a", True, {"ORVANEFX_LIB_DIR": libdir}) == [os.path.join(libdir, f) for f in files]
    # Then beside the package.
    assert lookup(tmp_path / "b", True, {}) == [str(tmp_path / "b" / "orvanefx" / f) for f in files]
    # Then the dynamic loader's own search by soname.
    assert lookup(tmp_path / "c", False, {"LD_LIBRARY_PATH": libdir}) == files


def test_a_missing_library_is_named():
    env = dict(os.environ, ORVANEFX_LIB_DIR="/nonexistent/lib")
    run = subprocess.run([sys.executable, "-c", "import orvanefx"], env=env, capture_output=True, text=True)
    assert run.returncode != 0
    assert "cannot load libOrvaneFx.so.1" in run.stderr
    assert "/nonexistent/lib/libOrvaneFx.so.1" in run.stderr
    assert "ORVANEFX_LIB_DIR=/nonexistent/lib" in run.stderr


def shuffled(data):
    """Every byte exchanged in turn with byte 3, as the library documents."""
    buf = bytearray(data)
    if len(buf) > 3:
        for i in range(len(buf)):
            buf[i], buf[3] = buf[3], buf[i]
    return bytes(buf)


@pytest.mark.parametrize("text", ["abcdefg", "grüße, 世界", b"\xff\x01raw bytes", "ab", "", None])
def test_strings_go_as_utf8_and_come_back_as_bytes(text):
    sent = text.encode("utf-8") if isinstance(text, str) else (text or b"")
    assert fx.ShuffleString(text) == shuffled(sent)


@pytest.mark.parametrize("bad, message", [("a\0b", "embedded null"), (b"a\0b", "embedded null"),
                                          (12, "takes str, bytes or None")])
def test_strings_refuse_what_C_would_misread(bad, message):
    with pytest.raises(ctypes.ArgumentError, match=message):
        fx.ShuffleString(bad)


HOST_BUFFERS = [  # what the host has, what it passes, how it reads the bytes back
    ("bytearray", lambda n: bytearray(n), None, bytes),
    ("array.array", lambda n: array.array("B", bytes(n)), None, lambda a: a.tobytes()),
    ("numpy", lambda n: np.zeros(n, np.uint8), None, lambda a: a.tobytes()),
    ("ctypes array", lambda n: (ctypes.c_ubyte * n)(), None, bytes),
    ("ctypes pointer", lambda n: (ctypes.c_ubyte * n)(), lambda b: ctypes.cast(b, ctypes.POINTER(ctypes.c_ubyte)), bytes),
    ("int address", lambda n: ctypes.create_string_buffer(n), ctypes.addressof, lambda b: b.raw),
    ("numpy int address", lambda n: np.zeros(n, np.uint8), lambda a: np.intp(a.ctypes.data), lambda a: a.tobytes()),
]


@pytest.mark.parametrize("kind, make, pass_as, read", HOST_BUFFERS, ids=[row[0] for row in HOST_BUFFERS])
def test_host_arrays_receive_file_bytes(tmp_path, kind, make, pass_as, read):
    # A name with non-ASCII letters reaches the file system as UTF-8.
    path = tmp_path / "données.bin"
    path.write_bytes(bytes(range(7, 107)))
    buf = make(40)
    arg = pass_as(buf) if pass_as else buf
    assert fx.streamFile(str(path), arg, 32) == 1
    assert read(buf) == bytes(range(7, 39)) + bytes(8)
    assert fx.streamFile(str(tmp_path / "absent"), arg, 32) == 0


def test_host_arrays_must_be_contiguous():
    with pytest.raises(ctypes.ArgumentError, match="contiguous"):
        fx.streamFile(__file__, np.zeros((4, 4), np.uint8)[:, 1], 4)


def test_numbers_as_python_gives_them(gl):
    kind = fx.CreateParticle(0)
    for weight in (2, 0.25, np.float32(-1.5), True):
        assert fx.Particle_SetWeight(kind, weight) == kind
        assert fx.Particle_GetWeight(kind) == float(weight)
    texture = fx.Texture_Make(7, np.int64(3), 4)
    assert (fx.Texture_Width(texture), fx.Texture_Height(texture)) == (3, 4)
    with pytest.raises(ctypes.ArgumentError):
        fx.Texture_SetName(texture, 1.5)  # an int parameter takes no float


def test_handles_round_trip_whole():
    handles = [fx.CreateParticle(0), fx.CreateValve(), fx.CreateEmitter(), fx.Entity_Make(), fx.Surface_Make(),
               fx.Texture_Make(1, 2, 2)]
    for h in handles:
        assert isinstance(h, int) and h > 0
    texture = handles[-1]
    assert fx.Texture_SetName(texture, -123456) == -123456 and fx.Texture_GetName(texture) == -123456
    assert fx.Texture_Scale(texture, 1, 2, 3) == texture
    entity, surface = handles[3], handles[4]
    assert fx.Entity_Surface(entity, surface, 0) == surface and fx.Entity_GetSurface(entity, 0) == surface
    emitter, valve = handles[2], handles[1]
    assert fx.Emitter_setValve(emitter, valve, 254) == 254
    if high_addresses():
        # glibc's tunable moved every record above 4 GB: nothing was cut to 32 bits.
        assert min(handles) > 2 ** 32
