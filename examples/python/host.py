#!/usr/bin/env python3
"""A small pygame host of OrvaneFx and ZintuFx: a textured quad, a particle
fountain and a field of cubes culled against the view frustum.

    host.py [--frames N] [--size WxH] [--check X,Y,R,G,B ...] [--lit X,Y ...]
            [--print X,Y ...] [--save FILE]

--frames N        stop after N frames (default: run until the window closes)
--check X,Y,R,G,B after the last frame, fail unless host pixel (X, Y), y from
                  the top, has that colour (each channel within 8)
--lit X,Y         after the last frame, fail unless that pixel is bright (a
                  particle): every channel at least 100
--print X,Y       after the last frame, print that pixel's colour
--save FILE       after the last frame, save it as an image file (PNG by name)
The libraries are found as the orvanefx package finds them (ORVANEFX_LIB_DIR,
beside the package, then by soname).
"""
import argparse
import math
import os
import random
import sys

os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")
import pygame  # noqa: E402
from OpenGL import GL  # noqa: E402

import orvanefx as fx  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fxdemo", "assets")


def field_cubes():
    """A 9 x 9 grid of cube centres on the ground, ahead of the camera."""
    return [(x * 3.0, -2.0, -6.0 - z * 3.0) for x in range(-4, 5) for z in range(9)]


def draw_field(w, h, turn):
    """The cubes the frustum keeps, as GL quads under a perspective camera;
    returns how many were drawn."""
    GL.glViewport(0, 0, w, h)
    GL.glMatrixMode(GL.GL_PROJECTION)
    GL.glLoadIdentity()
    aspect, near = w / h, 1.0
    top = near * math.tan(math.radians(30))
    GL.glFrustum(-top * aspect, top * aspect, -top, top, near, 40)
    GL.glMatrixMode(GL.GL_MODELVIEW)
    GL.glLoadIdentity()
    GL.glRotatef(turn, 0, 1, 0)
    fx.GetFrustum()  # the planes of these matrices
    drawn = 0
    GL.glBegin(GL.GL_QUADS)
    for x, y, z in field_cubes():
        state = fx.CubeFrustumState(x, y, z, 0.5)
        if state == 0:
            continue
        drawn += 1
        GL.glColor3f(0.2, 0.4, 1.0) if state == 2 else GL.glColor3f(1.0, 0.6, 0.1)
        for dx, dz in ((-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5)):
            GL.glVertex3f(x + dx, y + 0.5, z + dz)  # the top face
    GL.glEnd()
    return drawn


def ortho_2d(w, h):
    # 2D primitives send (x, -y): this projection puts host (0, 0) at the top left.
    GL.glMatrixMode(GL.GL_PROJECTION)
    GL.glLoadIdentity()
    GL.glOrtho(0, w, -h, 0, -1, 1)
    GL.glMatrixMode(GL.GL_MODELVIEW)
    GL.glLoadIdentity()


def parse_pixel(text, n):
    values = [int(v) for v in text.split(",")]
    if len(values) != n:
        raise argparse.ArgumentTypeError("expected %d comma-separated integers" % n)
    return values


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--frames", type=int, default=0)
    ap.add_argument("--size", default="320x240")
    ap.add_argument("--check", action="append", default=[], type=lambda t: parse_pixel(t, 5))
    ap.add_argument("--lit", action="append", default=[], type=lambda t: parse_pixel(t, 2))
    ap.add_argument("--print", dest="show", action="append", default=[], type=lambda t: parse_pixel(t, 2))
    ap.add_argument("--save")
    a = ap.parse_args()
    w, h = (int(v) for v in a.size.split("x"))

    pygame.display.init()
    pygame.display.set_mode((w, h), pygame.OPENGL | pygame.DOUBLEBUF)
    pygame.display.set_caption("orvanefx host")
    # Start-up order: context current, then the loader, then the texture system.
    if not fx.glInitExt():
        print("glInitExt: the loader did not start", file=sys.stderr)
    fx.Texture_InitSystem()
    checker = fx.Texture_Load(os.path.join(ASSETS, "checker.png"))
    spark = fx.Texture_Load(os.path.join(ASSETS, "spark.png"))
    if not checker or not spark:
        sys.exit("cannot load the textures from %s" % ASSETS)
    fx.Texture_Filter(checker, 0)  # nearest: crisp checker cells
    drop = fx.CreateParticle(spark)
    fx.Particle_SetAlpha(drop, 1.0, 0.02)
    fx.Particle_SetWeight(drop, 0.15)  # host y grows downward: weight pulls down
    rng = random.Random(1)

    frame = 0
    while a.frames == 0 or frame < a.frames:
        if any(e.type == pygame.QUIT for e in pygame.event.get()):
            break
        GL.glClearColor(0.05, 0.05, 0.08, 1)
        GL.glClear(GL.GL_COLOR_BUFFER_BIT | GL.GL_DEPTH_BUFFER_BIT)
        GL.glDisable(GL.GL_BLEND)
        draw_field(w, h, 20 * math.sin(frame / 60))

        ortho_2d(w, h)
        GL.glColor4f(1, 1, 1, 1)
        fx.Texture_Activate(checker, 0)
        fx.Render_Begin()
        fx.Render_QuadFast(16, 16, 96, 96)  # upright
        fx.Render_End()
        fx.Texture_Off(checker, 0)

        for _ in range(4):
            fx.part(drop, w * 0.75, h * 0.8, 12, rng.uniform(-1, 1), rng.uniform(-6, -4), 0.05)
        fx.Particle_Update()
        GL.glEnable(GL.GL_BLEND)  # Render_Particle2D sets the additive function only
        fx.Render_Particle2D()
        GL.glDisable(GL.GL_BLEND)
        GL.glFinish()
        frame += 1
        if a.frames == 0 or frame < a.frames:
            pygame.display.flip()

    # The last frame is still in the back buffer: read it before any flip.
    status = 0
    if a.save:
        data = GL.glReadPixels(0, 0, w, h, GL.GL_RGB, GL.GL_UNSIGNED_BYTE)
        pygame.image.save(pygame.transform.flip(pygame.image.frombuffer(bytes(data), (w, h), "RGB"), False, True),
                          a.save)
    for x, y in a.show:
        print("pixel %d,%d = %s" % (x, y, ",".join(map(str, read_pixel(x, y, h)))))
    for x, y, *want in a.check:
        got = read_pixel(x, y, h)
        if any(abs(g - c) > 8 for g, c in zip(got, want)):
            print("pixel %d,%d is %s, expected %s" % (x, y, got, tuple(want)), file=sys.stderr)
            status = 1
    for x, y in a.lit:
        got = read_pixel(x, y, h)
        if min(got) < 100:
            print("pixel %d,%d is %s, expected a particle" % (x, y, got), file=sys.stderr)
            status = 1
    pygame.display.quit()
    return status


def read_pixel(x, y, h):
    data = GL.glReadPixels(x, h - 1 - y, 1, 1, GL.GL_RGB, GL.GL_UNSIGNED_BYTE)
    return tuple(bytes(data))


if __name__ == "__main__":
    sys.exit(main())
