"""A pygame OpenGL window per test process, with both libraries started.

The libraries come from ORVANEFX_LIB_DIR (CTest points it at the build tree or
an installed prefix); the package from wherever Python finds it.
"""
import os

import pytest

os.environ.setdefault("SDL_VIDEODRIVER", "x11")
os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")

import pygame  # noqa: E402
from OpenGL import GL  # noqa: E402

import orvanefx as fx  # noqa: E402

W, H = 128, 128
DATA = os.path.join(os.path.dirname(__file__), "..", "..", "..", "tests", "data")


def high_addresses():
    """True when glibc serves every allocation from mmap, above 4 GB."""
    return "mmap_threshold=0" in os.environ.get("GLIBC_TUNABLES", "")


@pytest.fixture(scope="session")
def gl():
    """The started window; yields the scratch point of Texture_InitSystem."""
    pygame.display.init()
    pygame.display.set_mode((W, H), pygame.OPENGL | pygame.DOUBLEBUF)
    assert fx.glInitExt() == 1
    scratch = fx.Texture_InitSystem()
    assert scratch != 0
    yield scratch
    pygame.display.quit()


@pytest.fixture
def frame(gl):
    """A cleared black frame under the 2D projection: 2D primitives send
    (x, -y), so host y grows downward from the top-left corner."""
    GL.glViewport(0, 0, W, H)
    GL.glMatrixMode(GL.GL_PROJECTION)
    GL.glLoadIdentity()
    GL.glOrtho(0, W, -H, 0, -1, 1)
    GL.glMatrixMode(GL.GL_MODELVIEW)
    GL.glLoadIdentity()
    GL.glDisable(GL.GL_BLEND)
    GL.glDisable(GL.GL_TEXTURE_2D)
    GL.glClearColor(0, 0, 0, 1)
    GL.glClear(GL.GL_COLOR_BUFFER_BIT | GL.GL_DEPTH_BUFFER_BIT)
    fx.Render_BlendMode(0)
    return gl


def pixel(x, y):
    """RGB at host pixel (x, y), y counted down from the top row."""
    data = GL.glReadPixels(x, H - 1 - y, 1, 1, GL.GL_RGB, GL.GL_UNSIGNED_BYTE)
    return tuple(bytes(data))
