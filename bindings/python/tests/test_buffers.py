"""Buffer objects through ZintuFx's wrappers: names, data and mapped addresses."""
import array
import ctypes

import numpy as np
from OpenGL import GL

import orvanefx as fx
from conftest import high_addresses


def test_buffer_object_round_trip(gl):
    names = array.array("I", [0, 0])
    fx.glGenBuffersObj(2, names)
    assert names[0] and names[1] and names[0] != names[1]
    data = bytes(range(64))  # read-only: the binding passes its own memory
    fx.glBindBufferObj(GL.GL_ARRAY_BUFFER, names[0])
    fx.glBufferDataObj(GL.GL_ARRAY_BUFFER, len(data), data, GL.GL_STATIC_DRAW)
    fx.glBufferSubDataObj(GL.GL_ARRAY_BUFFER, 8, 4, np.array([255] * 4, np.uint8))
    size = ctypes.c_int()
    fx.glGetBufferParObj(GL.GL_ARRAY_BUFFER, GL.GL_BUFFER_SIZE, size)  # a ctypes scalar is its own address
    assert size.value == 64
    assert fx.glIsBufferObj(names[0]) == 1
    mapped = fx.glMapBufferObj(GL.GL_ARRAY_BUFFER, GL.GL_READ_ONLY)
    assert mapped != 0
    if high_addresses():
        assert mapped > 2 ** 32
    assert bytes(fx.array_at(mapped, ctypes.c_ubyte, 64)) == data[:8] + b"\xff" * 4 + data[12:]
    assert fx.glUnmapBufferObj(GL.GL_ARRAY_BUFFER) == 1
    fx.glBindBufferObj(GL.GL_ARRAY_BUFFER, 0)
    fx.glDeleteBuffersObj(2, names)
    assert fx.glIsBufferObj(names[0]) == 0
