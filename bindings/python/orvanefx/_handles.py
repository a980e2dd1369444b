"""Every handle the libraries gave this package, by kind.

The libraries use any handle as the address of a record of the kind the
export expects, so a made-up or swapped one is read or written as such a
record. The package records each handle a create operation returns
(texture, point, particle, valve, emitter, entity, surface: the export list
names the kind each one makes) and refuses a handle argument it did not hand
out as that kind. The one record the libraries free is a live particle,
removed by the Particle_Update in which it fades out; they give no notice, so
the package runs the same fade on its own copy of each particle's opacity
(the library's doubles, the same subtraction and the same 0.02 threshold)
and forgets the handle in that update. Particles of one opacity and fade
fade together, so an update costs one step per such group, not per particle.
"""
import ctypes
import sys

_HANDLES = {}  # kind -> the set of handles (as the library returned them) of that kind


def handles_of(kind):
    """The live set of the handles of one kind; a call tests its argument's
    membership inline."""
    return _HANDLES.setdefault(sys.intern(kind), set())


def kind_of(handle):
    """The kind the library returned handle as, or None."""
    for kind, handles in _HANDLES.items():
        if handle in handles:
            return kind
    return None


_PARTICLES = handles_of("particle")
_KIND_ALPHA, _KIND_FADE = 1.0, 0.05  # what CreateParticle gives a kind
_GONE = 0.02  # an update that leaves the opacity below this frees a live particle


class _Group:
    """Live particles of one opacity and fade, which therefore fade together."""
    __slots__ = ("alpha", "fade", "members")

    def __init__(self, alpha, fade):
        self.alpha, self.fade, self.members = alpha, fade, set()


_kind_opacity = {}  # particle kind -> (alpha, fade) as the library holds them
_group_of = {}  # live particle -> its _Group
_live_groups = []  # every group with members
_joinable = {}  # (alpha, fade) -> the group a new particle of that opacity joins


def _as_float(value):
    return ctypes.c_float(value).value  # the library takes floats and keeps them as doubles


def _opacity(handle):
    group = _group_of.get(handle)
    if group is not None:
        return group.alpha, group.fade
    return _kind_opacity.get(handle, (_KIND_ALPHA, _KIND_FADE))


def _join(handle, alpha, fade):
    group = _joinable.get((alpha, fade))
    if group is None:
        group = _joinable[(alpha, fade)] = _Group(alpha, fade)
        _live_groups.append(group)
    group.members.add(handle)
    _group_of[handle] = group


def _leave(handle):
    group = _group_of.pop(handle, None)
    if group is not None:
        group.members.discard(handle)


def made_kind(handle):
    _kind_opacity[handle] = (_KIND_ALPHA, _KIND_FADE)


def set_alpha(handle, alpha, fade):
    alpha, fade = _as_float(alpha), _as_float(fade)
    if handle in _group_of:
        _leave(handle)
        _join(handle, alpha, fade)
    else:
        _kind_opacity[handle] = (alpha, fade)


def spawned(kind_handle, handle):
    """part(kind_handle, ...) returned handle."""
    alpha, fade = _opacity(kind_handle)  # read first: the kind may be the record being reused
    # The pool hands a freed record's address out again: the new particle is
    # a new record whatever the old one was.
    _leave(handle)
    _kind_opacity.pop(handle, None)
    _join(handle, alpha, fade)


def updated():
    """One Particle_Update: every live particle fades once, and those that
    fall below the threshold are freed."""
    global _live_groups, _joinable
    survivors = []
    for group in _live_groups:
        if not group.members:
            continue
        group.alpha -= group.fade
        if group.alpha < _GONE:  # NaN never does, as in the library
            for h in group.members:
                del _group_of[h]
                _PARTICLES.discard(h)
            continue
        survivors.append(group)
    # Groups that come to share an opacity stay apart; they fade alike.
    _live_groups = survivors
    _joinable = {(g.alpha, g.fade): g for g in survivors}


_BITS = ctypes.sizeof(ctypes.c_void_p) * 8


def _signed(handle):
    """A handle as the library returns it (intptr_t), however the host spelt it."""
    h = int(handle)
    return h - 2 ** _BITS if h >= 2 ** (_BITS - 1) else h


class After:
    """A note that a binding runs with its arguments (handles as the library
    takes them) and the result, once a call has passed its checks and
    returned."""
    __slots__ = ("note",)

    def __init__(self, note):
        self.note = note


def _made_kind(args, handle):
    if handle:
        made_kind(handle)


def _part(args, handle):
    if handle:
        spawned(args[0], handle)


HOOKS = {
    "CreateParticle": After(_made_kind),
    "Particle_SetAlpha": After(lambda args, handle: set_alpha(handle, args[1], args[2])),
    "part": After(_part),
    "Particle_Update": After(lambda args, result: updated()),
}
