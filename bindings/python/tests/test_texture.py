"""A texture from a real file: its size, picks and how it draws."""
import os

import pygame
import pytest
from OpenGL import GL

import orvanefx as fx
from conftest import DATA, pixel

PICTURE = os.path.join(DATA, "images", "valid", "rgb24.png")


def file_pixels(path):
    """The file's pixels as pygame decodes it, top row first."""
    img = pygame.image.load(path)
    return [[tuple(img.get_at((x, y)))[:3] for x in range(img.get_width())] for y in range(img.get_height())]


@pytest.mark.parametrize("name", [PICTURE, PICTURE.encode()], ids=["str", "bytes"])
def test_load_gives_the_file(gl, name):
    want = file_pixels(PICTURE)
    h, w = len(want), len(want[0])
    texture = fx.Texture_Load(name)
    assert texture != 0
    assert (fx.Texture_Width(texture), fx.Texture_Height(texture)) == (w, h)
    # Picks address the stored copy, which holds each row mirrored.
    for y in range(h):
        for x in range(w):
            got = tuple(pick(texture, w - 1 - x, y) for pick in (fx.Texture_PickRed, fx.Texture_PickGreen,
                                                                 fx.Texture_PickBlue))
            assert got == want[y][x], (x, y)


def test_load_refuses_a_missing_file(gl, tmp_path):
    assert fx.Texture_Load(str(tmp_path / "none.png")) == 0


def draw(texture, quad):
    GL.glColor4f(1, 1, 1, 1)
    fx.Texture_Activate(texture, 0)
    quad()
    fx.Texture_Off(texture, 0)


def test_textured_quads(frame, tmp_path):
    # A 2 x 2 picture, nearest filtering: each texel covers a 32 x 32 cell.
    tl, tr, bl, br = (250, 20, 20), (20, 250, 20), (20, 20, 250), (250, 250, 20)
    img = pygame.Surface((2, 2))
    for xy, c in (((0, 0), tl), ((1, 0), tr), ((0, 1), bl), ((1, 1), br)):
        img.set_at(xy, c)
    path = str(tmp_path / "four.png")
    pygame.image.save(img, path)
    texture = fx.Texture_Load(path)
    assert fx.Texture_Filter(texture, 0) == 0

    def fast():
        fx.Render_Begin()
        fx.Render_QuadFast(0, 0, 64, 64)
        fx.Render_End()

    draw(texture, fast)  # upright
    assert [pixel(16, 16), pixel(48, 16), pixel(16, 48), pixel(48, 48)] == [tl, tr, bl, br]
    draw(texture, lambda: fx.Render_Quad(64, 64, 64, 64))  # upside down
    assert [pixel(80, 80), pixel(112, 80), pixel(80, 112), pixel(112, 112)] == [bl, br, tl, tr]
