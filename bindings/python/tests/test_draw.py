"""Primitives read back as pixels, feedback projection, the matrix product and the frustum."""
import ctypes

import numpy as np
import pytest
from OpenGL import GL

import orvanefx as fx
from conftest import H, W, pixel

RED, GREEN, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 0)


def quad():
    fx.Render_Quad(8, 8, 16, 16)


def quad_fast():
    fx.Render_Begin()
    fx.Render_QuadFast(40, 8, 16, 16)
    fx.Render_End()


def triangle():
    fx.Render_Begin()
    fx.Render_TriFast(8, 40, 40, 40, 8, 72)
    fx.Render_End()


def line():
    fx.Render_LineSize(3)
    fx.Render_Line(8, 100, 100, 100)


def point():
    fx.Render_PointSize(5)
    fx.Render_Point(110, 20)


# What is drawn, host pixels it must cover, host pixels it must leave black.
PRIMITIVES = [
    (quad, [(9, 9), (23, 23)], [(7, 12), (25, 12), (12, 25)]),
    (quad_fast, [(41, 9), (55, 23)], [(39, 16), (48, 25)]),
    (triangle, [(10, 42), (30, 44)], [(36, 68), (10, 74)]),
    (line, [(10, 100), (98, 100)], [(50, 96), (104, 100)]),
    (point, [(110, 20)], [(110, 25), (115, 20)]),
]


@pytest.mark.parametrize("draw, covered, clear", PRIMITIVES, ids=[p[0].__name__ for p in PRIMITIVES])
def test_primitives_in_host_coordinates(frame, draw, covered, clear):
    fx.Render_Color(255, 0, 0, 1.0)
    draw()
    for p in covered:
        assert pixel(*p) == RED, p
    for p in clear:
        assert pixel(*p) == BLACK, p


def test_remembered_colour(frame):
    fx.Color_Rgb(0, 1, 0)
    fx.Color_Alpha(0.5)
    quad()
    assert pixel(12, 12) == GREEN


def identity():
    for mode in (GL.GL_PROJECTION, GL.GL_MODELVIEW):
        GL.glMatrixMode(mode)
        GL.glLoadIdentity()


def test_feedback_projects_points(gl):
    GL.glViewport(0, 0, W, H)
    identity()
    points = [((0, 0, 0), (64, 64, 0.5)), ((0.5, -0.5, 0.5), (96, 32, 0.75)), ((-1, 1, -1), (0, 128, 0))]
    fx.tForm_Begin(64, 0)
    for p, _ in points:
        fx.Render3D_Point(*p)
    assert fx.tForm_End() == 4 * len(points)  # a token and x, y, z per point
    for i, (_, want) in enumerate(points):
        assert (fx.tForm_X(i), fx.tForm_Y(i), fx.tForm_Z(i)) == pytest.approx(want, abs=1e-4)
    fx.tForm_Free()


# Under glOrtho(-1, 1, -1, 1, 1, 10): the box |x|, |y| <= 1, -10 <= z <= -1.
FRUSTUM = [
    (fx.PointInFrustum, (0, 0, -5), 1),
    (fx.PointInFrustum, (0, 0, 5), 0),
    (fx.PointInFrustum, (1.5, 0, -5), 0),
    (fx.SphereInFrustum, (1.5, 0, -5, 1), 1),
    (fx.SphereInFrustum, (2.5, 0, -5, 1), 0),
    (fx.SphereFrustumState, (0, 0, -5, 0.5), 2),
    (fx.SphereFrustumState, (1.5, 0, -5, 1), 1),
    (fx.SphereFrustumState, (0, 3, -5, 1), 0),
    (fx.CubeInFrustum, (0, -1.8, -5, 1), 1),
    (fx.CubeFrustumState, (0, 0, -5, 0.5), 2),
    (fx.CubeFrustumState, (0, 0, -10, 0.5), 1),
    (fx.CubeFrustumState, (0, 0, -12, 0.5), 0),
    (fx.SphereDistFrustum, (0, 0, -5, 0.5), 4.5),
    (fx.SphereDistFrustum, (0, 0, 5, 0.5), 0.0),
]


def test_frustum_tests(gl):
    identity()
    GL.glMatrixMode(GL.GL_PROJECTION)
    GL.glOrtho(-1, 1, -1, 1, 1, 10)
    fx.GetFrustum()
    for test, args, want in FRUSTUM:
        assert test(*args) == pytest.approx(want), (test.__name__, args)


def test_matrix_product_into_the_scratch_point(gl):
    # Handles of host memory come from address_of; the product lands in the
    # scratch point that Texture_InitSystem returned.
    columns = np.array([[1, 2, 3], [4, 5, 6], [7, 8, 10]], np.float32)  # images of x, y, z
    vector = np.array([1, -2, 0.5], np.float32)
    v = fx.address_of(vector)
    assert fx.tForm_PointI(v, fx.address_of(columns)) == v
    got = fx.array_at(gl, ctypes.c_float, 3)
    assert tuple(got) == pytest.approx(tuple(columns.T @ vector))
