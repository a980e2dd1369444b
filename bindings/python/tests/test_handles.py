"""Handles the package vouches for: a made-up or swapped handle is refused
before it crosses (the libraries would use it as the address of a record),
foreign handles must be readable memory, and a live particle's handle is
forgotten in the very update in which the library frees it."""
import ctypes

import numpy as np
import pytest
from OpenGL import GL
from OpenGL.raw.GL.VERSION import GL_1_0 as raw

import orvanefx as fx


def records():
    """One handle of each kind the libraries make."""
    t = fx.Texture_Make(1, 8, 8)
    return dict(texture=t, particle=fx.CreateParticle(t), valve=fx.CreateValve(), emitter=fx.CreateEmitter(),
                entity=fx.Entity_Make(), surface=fx.Surface_Make())


R = records()
NOT_GIVEN = "which the library did not return"
# Name, call, what the message must hold after "<export>: argument N (name) takes ".
REFUSED = [
    ("invented texture", lambda: fx.Texture_Width(12345), "Texture_Width", 1, "texture",
     r"a texture handle that the library returned or 0, not int 12345, " + NOT_GIVEN),
    ("invented texture, setter", lambda: fx.Texture_SetName(4096, 1), "Texture_SetName", 1, "texture", NOT_GIVEN),
    ("invented entity", lambda: fx.Entity_Position(777, 1, 2, 3), "Entity_Position", 1, "entity",
     r"an entity handle that the library returned, not int 777, " + NOT_GIVEN),
    ("invented surface", lambda: fx.Surface_GenTangents(31337), "Surface_GenTangents", 1, "surface", NOT_GIVEN),
    ("invented emitter", lambda: fx.Emitter_Spawn(99, 0, 0, 0, 0, 0, 0), "Emitter_Spawn", 1, "emitter", NOT_GIVEN),
    ("texture as a particle", lambda: fx.Particle_SetAlpha(R["texture"], 1, 0.1), "Particle_SetAlpha", 1,
     "particle", r"a particle handle that the library returned, not int %d, a texture handle$" % R["texture"]),
    ("valve as an emitter", lambda: fx.Emitter_Spawn(R["valve"], 0, 0, 0, 0, 0, 0), "Emitter_Spawn", 1, "emitter",
     r"a valve handle$"),
    ("entity as a surface", lambda: fx.Surface_SetVerts(R["entity"], np.zeros(3, np.float32), 1),
     "Surface_SetVerts", 1, "surface", r"an entity handle$"),
    ("surface as an entity", lambda: fx.Entity_GenTangents(R["surface"]), "Entity_GenTangents", 1, "entity",
     r"a surface handle$"),
    ("particle in a valve slot", lambda: fx.Emitter_setValve(R["emitter"], R["particle"], 0), "Emitter_setValve", 2,
     "valve", r"a particle handle$"),
    ("emitter as a particle kind", lambda: fx.part(R["emitter"], 0, 0, 0, 0, 0, 0), "part", 1, "kind",
     r"a particle handle that the library returned, not int \d+, an emitter handle$"),
    ("entity as its own surface", lambda: fx.Entity_Surface(R["entity"], R["entity"], 0), "Entity_Surface", 2,
     "surface", r"an entity handle$"),
    ("0 for an entity", lambda: fx.Entity_Rotate(0, 0, 0, 0), "Entity_Rotate", 1, "entity", NOT_GIVEN),
    ("0 for a particle kind", lambda: fx.part(0, 0, 0, 0, 0, 0, 0), "part", 1, "kind", NOT_GIVEN),
    ("handle plus one", lambda: fx.Valve_spawnType(R["valve"] + 1, 2), "Valve_spawnType", 1, "valve", NOT_GIVEN),
    # Foreign handles: memory that must be readable.
    ("unmapped bitmap", lambda: fx.Convert_Bitmap(4660, 4, 4), "Convert_Bitmap", 1, "bitmap",
     r"naming an image-library bitmap \(or 0\), not int 4660, which is not readable memory$"),
    ("bitmap pointing nowhere", lambda: fx.Convert_Bitmap(fx.address_of(HOLDS_4660), 4, 4), "Convert_Bitmap", 1,
     "bitmap", r"which is not readable memory$"),
    ("unmapped matrix", lambda: fx.tForm_PointI(fx.address_of(VECTOR), 64), "tForm_PointI", 2, "matrix",
     r"readable for 36 bytes, not int 64, which is not readable memory$"),
    ("no vector", lambda: fx.tForm_PointI(0, fx.address_of(MATRIX)), "tForm_PointI", 1, "vector",
     r"readable for 12 bytes, not int 0"),
]
HOLDS_4660 = (ctypes.c_void_p * 1)(4660)  # a "bitmap" whose private pointer is made up
VECTOR = np.array([1, 2, 3], np.float32)
MATRIX = np.array([0, 1, 0, -1, 0, 0, 0, 0, 1], np.float32)


@pytest.mark.parametrize("call, export, index, name, message", [r[1:] for r in REFUSED], ids=[r[0] for r in REFUSED])
def test_refused_handles(gl, call, export, index, name, message):
    with pytest.raises(ValueError, match=r"^%s: argument %d \(%s\) takes .*%s" % (export, index, name, message)) as e:
        call()
    assert isinstance(e.value, ctypes.ArgumentError)


def test_refused_calls_change_nothing(gl):
    t = fx.Texture_Make(3, 16, 16)
    fx.Texture_SetName(t, 41)
    with pytest.raises(ValueError):
        fx.Texture_SetName(t + 8, 42)  # inside the record: a C host would have written somewhere in it
    assert fx.Texture_GetName(t) == 41


# Handles the libraries returned, however the host spells them, and 0 where
# it stands for none: the call goes through with the library's result.
ACCEPTED = [
    ("texture", lambda: fx.Texture_Width(R["texture"]), 8),
    ("unsigned spelling", lambda: fx.Texture_Width(R["texture"] % 2 ** 64), 8),
    ("numpy int", lambda: fx.Texture_Width(np.int64(R["texture"])), 8),
    ("texture 0", lambda: fx.Texture_Width(0), 0),
    ("kind without texture", lambda: fx.Particle_GetWeight(fx.CreateParticle(0)), pytest.approx(0.01)),
    ("emptied valve slot", lambda: fx.Emitter_setValve(R["emitter"], 0, 4), 4),
    ("emptied particle slot", lambda: fx.Emitter_setParticle(R["emitter"], 0, 4), 4),
    ("empty surface slot", lambda: fx.Entity_Surface(fx.Entity_Make(), 0, 0), 0),
    ("no bitmap", lambda: fx.Convert_Bitmap(0, 4, 4), 0),
    ("a spawned emitter", lambda: fx.Emitter_setValve(fx.Emitter_Spawn(R["emitter"], 0, 0, 0, 0, 0, 0),
                                                      R["valve"], 9), 9),
    ("a loaded texture", lambda: fx.Texture_Filter(fx.Texture_Create2D(4, 4), 2), 2),
]


@pytest.mark.parametrize("call, result", [r[1:] for r in ACCEPTED], ids=[r[0] for r in ACCEPTED])
def test_accepted_handles(gl, call, result):
    assert call() == result


def test_product_into_the_scratch_point_from_host_memory(gl):
    # The reference's example: y axis onto -x, x axis onto y.
    scratch = fx.Texture_InitSystem()
    assert fx.tForm_PointI(fx.address_of(VECTOR), fx.address_of(MATRIX)) == fx.address_of(VECTOR)
    assert list(fx.array_at(scratch, ctypes.c_float, 3)) == [-2, 1, 3]
    # The scratch point itself as the vector, under the identity.
    identity = np.eye(3, dtype=np.float32).ravel()
    assert fx.tForm_PointI(scratch, fx.address_of(identity)) == scratch


# Live particles. The library's live list is counted from what
# Render_Particle2D sends in feedback mode: two triangles a particle.
FEEDBACK = (ctypes.c_float * (1 << 16))()


def live_in_library():
    raw.glFeedbackBuffer(len(FEEDBACK), GL.GL_2D, FEEDBACK)
    raw.glRenderMode(GL.GL_FEEDBACK)
    fx.Render_Particle2D()
    values = raw.glRenderMode(GL.GL_RENDER)
    assert values >= 0
    return values // (2 * (2 + 3 * 2))  # a triangle: the token, the count 3, three 2D vertices


def accepted(handle):
    try:
        fx.Particle_GetWeight(handle)
        return True
    except ValueError:
        return False


# (alpha, fade) of a kind; how many updates its particles live, by the
# Part's rule: the opacity is a double, lowered by the fade each update and
# freed once below 0.02 (NaN never is).
def lifetime(alpha, fade, limit=200):
    a, f = ctypes.c_float(alpha).value, ctypes.c_float(fade).value
    for k in range(1, limit + 1):
        a -= f
        if a < 0.02:
            return k
    return None


KINDS = [(1.0, 0.25), (0.5, 0.25), (1.0, 0.05), (0.3, 0.1), (1.0, 0.1), (0.02, 0.0), (0.01, 0.0), (1.0, -0.5),
         (float("nan"), 0.1), (1.0, 0.0)]


def test_live_particles_leave_when_the_library_frees_them(frame):
    for _ in range(300):  # whatever earlier tests left fades out
        fx.Particle_Update()
    assert live_in_library() == 0
    handles = []
    for alpha, fade in KINDS:
        kind = fx.CreateParticle(0)
        fx.Particle_SetAlpha(kind, alpha, fade)
        handles += [(fx.part(kind, 10 + 4 * i, 10, 2, 0, 0, 0), lifetime(alpha, fade)) for i in range(3)]
    # A live particle as the kind of another, and one whose fade changes mid-life.
    first = handles[0][0]
    handles.append((fx.part(first, 50, 50, 2, 0, 0, 0), lifetime(1.0, 0.25)))
    changed = fx.part(fx.CreateParticle(0), 60, 60, 2, 0, 0, 0)
    for step in range(1, 40):
        if step == 3:
            fx.Particle_SetAlpha(changed, 0.5, 0.2)  # 0.3, 0.1, then gone
        fx.Particle_Update()
        alive = [h for h, life in handles if life is None or step < life]
        assert [accepted(h) for h, _ in handles] == [h in alive for h, _ in handles], step
        assert accepted(changed) == (step < 2 + lifetime(0.5, 0.2)), step
        assert live_in_library() == len(alive) + accepted(changed), step
    # The ones that never fade, faded out on purpose.
    for h, life in handles:
        if life is None:
            fx.Particle_SetAlpha(h, 0, 1)
    fx.Particle_Update()
    assert live_in_library() == 0
    assert not any(accepted(h) for h, _ in handles)
    with pytest.raises(ValueError, match=r"^Particle_SetAlpha: argument 1 \(particle\) .* which the library did not "
                                         r"return or has freed$"):
        fx.Particle_SetAlpha(first, 1, 0)


def test_a_freed_record_handed_out_again_is_live_again(frame):
    kind = fx.CreateParticle(0)
    fx.Particle_SetAlpha(kind, 1, 1)
    gone = fx.part(kind, 5, 5, 2, 0, 0, 0)
    fx.Particle_Update()
    assert not accepted(gone)
    fx.Particle_SetAlpha(kind, 1, 0.5)
    again = [fx.part(kind, 5, 5, 2, 0, 0, 0) for _ in range(4)]
    assert all(accepted(h) for h in again)
    fx.Particle_Update()  # 0.5
    assert all(accepted(h) for h in again) and live_in_library() == 4
    fx.Particle_Update()  # 0.0
    assert not any(accepted(h) for h in again) and live_in_library() == 0
