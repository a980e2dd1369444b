"""Live particles drawn in a window: position, size, motion and fading."""
import pygame
import pytest
from OpenGL import GL

import orvanefx as fx
from conftest import pixel

BLACK = (0, 0, 0)


@pytest.fixture
def kind(frame, tmp_path):
    """A particle kind over a white texture that stays put and fades slowly;
    the live list starts empty."""
    img = pygame.Surface((4, 4))
    img.fill((255, 255, 255))
    path = str(tmp_path / "white.png")
    pygame.image.save(img, path)
    for _ in range(200):  # whatever earlier tests left fades out
        fx.Particle_Update()
    kind = fx.CreateParticle(fx.Texture_Load(path))
    fx.Particle_SetWeight(kind, 0)
    fx.Particle_SetAlpha(kind, 1, 0.01)
    # Render_Particle2D sets the additive blend function; blending is the host's.
    GL.glEnable(GL.GL_BLEND)
    return kind


def lit(p):
    return pixel(*p) != BLACK


def test_a_particle_is_a_square_of_side_z(kind):
    assert fx.part(kind, 40, 40, 16, 0, 0, 0) != 0
    fx.Render_Particle2D()
    assert all(lit(p) for p in [(40, 40), (33, 33), (46, 46)])
    assert not any(lit(p) for p in [(30, 40), (50, 40), (40, 30), (40, 50)])


def test_particles_move_by_their_velocity_and_weight(kind):
    fx.Particle_SetWeight(kind, 0.5)
    fx.part(kind, 20, 60, 6, 2.5, -3, 0)
    for _ in range(8):
        fx.Particle_Update()
    fx.Render_Particle2D()
    # Each update moves by the velocity first, then adds the weight to vy.
    x, y = 20 + 8 * 2.5, 60 + sum(-3 + 0.5 * k for k in range(8))
    assert lit((round(x), round(y)))
    assert not lit((20, 60))


def test_faded_particles_are_removed(kind):
    fx.Particle_SetAlpha(kind, 1, 0.25)
    fx.part(kind, 64, 64, 10, 0, 0, 0)
    fx.Render_Particle2D()
    assert lit((64, 64))
    for _ in range(4):
        fx.Particle_Update()
    GL.glClear(GL.GL_COLOR_BUFFER_BIT)
    fx.Render_Particle2D()
    assert not lit((64, 64))
