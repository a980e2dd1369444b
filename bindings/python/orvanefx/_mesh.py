"""What tangent generation will read, checked before it runs, and the
arrays it reads, kept alive.

A surface's setters store addresses that Surface_GenTangents reads later,
with sizes that only the vertex count and the triangle indices give. So the
binding notes, per surface, the address and extent of each buffer it was
handed (no extent for an int address or ctypes pointer: that memory must be
readable when tangents are made) and mirrors each entity's surface list; the
two generators check all of it and call nothing when an array is short, not
readable or an index points outside the vertices. A buffer object stays
referenced by its surface, through a view that also keeps it from being
resized, until that array is replaced: surfaces are never freed, so
neither are the arrays they hold last.
"""
import ctypes
import functools
import numbers

from ._errors import ArgumentValueError
from ._handles import After, _signed
from ._memory import readable
from ._types import address_of, buffer_extent

FLOATS3 = 12  # bytes of three 32-bit floats or ints
_NULL = (0, 0, 0)  # (address, extent in bytes, count); None for what only the host knows


class _Surface:
    def __init__(self):
        self.verts = self.tris = self.normals = self.coords = _NULL
        self.held = {}  # array -> a view of the host's buffer it points at


_surfaces = {}
_entities = {}  # entity -> [surface count, {slot: surface}]


def _array(value, count=0, passed=None):
    """(address, extent, count) of an argument the binding has accepted (and
    passed, when the call gave it: the address that crossed); the extent
    None where only the host knows it."""
    if value is None:
        return 0, 0, count
    if isinstance(value, numbers.Integral):
        address = int(value) % 2 ** (ctypes.sizeof(ctypes.c_void_p) * 8)
        return (0, 0, count) if address == 0 else (address, None, count)
    extent, _ = buffer_extent(value)
    address = passed if type(passed) is int else address_of(value)
    return address, extent, count  # extent None: a ctypes pointer


def _hold(record, key, value):
    """Keeps the buffer object behind one of the surface's arrays, replacing
    whatever that array held before."""
    try:
        record.held[key] = memoryview(value)
    except TypeError:  # an int address or a pointer: the host's to keep
        record.held.pop(key, None)


def _after(fn):
    return After(fn)


def _set(field, counted):
    def note(args, result, passed):
        record = _surfaces.get(_signed(args[0]))
        if record is not None:
            setattr(record, field, _array(args[1], args[2] if counted else 0, passed[1]))
            _hold(record, field, args[1])

    return _after(note)


def _set_colors(args, result, passed):
    record = _surfaces.get(_signed(args[0]))
    if record is not None:
        _hold(record, "colors", args[1])


def _set_coords(args, result, passed):
    record = _surfaces.get(_signed(args[0]))
    if record is not None and 0 <= args[2] < 128:  # outside, the library stores nothing
        _hold(record, ("coords", args[2]), args[1])
        if args[2] == 0:  # generation reads set 0 only
            record.coords = _array(args[1], 0, passed[1])


def _made(table, make):
    def note(args, handle):
        if handle:
            table[handle] = make()

    return _after(note)


def _entity_surface(args, result):
    entity, surface, slot = args  # as the library takes them
    record = _entities.get(entity)
    if record is not None and slot >= 0:  # a negative slot lies outside the list the library keeps
        count, slots = record
        slot = min(slot, count)  # at or beyond the end appends
        if not slots.get(slot):
            record[0] = count + 1
        slots[slot] = surface


def _known(table, handle):
    if not isinstance(handle, numbers.Integral):
        return None  # no handle at all: the call's own check says so
    return table.get(_signed(handle))


def _problems(surface):
    """What generation on the surface would read outside its arrays."""
    record = _known(_surfaces, surface)
    if record is None or record.coords == _NULL:
        return []  # unknown to the binding, or no coordinate set 0: nothing is read
    n, m = max(record.verts[2], 0), max(record.tris[2], 0)

    def short(what, field, count, unit):
        address, extent, _ = field
        need = FLOATS3 * count
        if need and address == 0 and extent == 0:
            return "%s are not set" % what
        if extent is not None and extent < need:
            return "%s hold %d bytes, %d needed for %d %s" % (what, extent, need, count, unit)
        if extent is None and not readable(address, need):
            return "%s at %#x are not readable for %d bytes" % (what, address, need)
        return None

    problems = [short("the vertices", record.verts, n, "vertices"),
                short("the normals", record.normals, n, "vertices"),
                short("the coordinates of set 0", record.coords, n, "vertices"),
                short("the triangles", record.tris, m, "triangles")]
    problems = [p for p in problems if p]
    address, extent, _ = record.tris
    if not problems and m:
        indices = memoryview((ctypes.c_int32 * (3 * m)).from_address(address)).cast("B").cast("i")
        low, high = min(indices), max(indices)
        if low < 0 or high >= n:
            problems.append("the triangles name vertex %d of %d" % (low if low < 0 else high, n))
    return problems


def _refuse(call, kind, what, problems):
    name = call._arg_names[0]
    return ArgumentValueError("%s: argument 1 (%s) takes %s whose arrays hold what tangent generation reads "
                              "(3 floats of vertices, normals and coordinate set 0 per vertex; 3 indices below "
                              "the vertex count per triangle), not %s: %s" % (call.__name__, name, kind, what,
                                                                            "; ".join(problems)))


def _surface_gen(call):
    @functools.wraps(call)
    def checked(*args, **kwargs):
        if len(args) == 1 and not kwargs:
            problems = _problems(args[0])
            if problems:
                raise _refuse(call, "a surface", "surface %#x" % args[0], problems)
        return call(*args, **kwargs)

    return checked


def _entity_gen(call):
    @functools.wraps(call)
    def checked(*args, **kwargs):
        record = _known(_entities, args[0]) if len(args) == 1 and not kwargs else None
        if record is not None:
            count, slots = record
            for slot in range(count):
                problems = _problems(slots.get(slot))
                if problems:
                    what = "entity %#x with surface %#x in slot %d" % (args[0], slots[slot], slot)
                    raise _refuse(call, "an entity", what, problems)
        return call(*args, **kwargs)

    return checked


HOOKS = {
    "Surface_Make": _made(_surfaces, _Surface),
    "Entity_Make": _made(_entities, lambda: [0, {}]),
    "Surface_SetVerts": _set("verts", True),
    "Surface_SetTris": _set("tris", True),
    "Surface_SetNormals": _set("normals", False),
    "Surface_SetColors": _after(_set_colors),
    "Surface_SetCoords": _after(_set_coords),
    "Entity_Surface": _after(_entity_surface),
    "Surface_GenTangents": _surface_gen,
    "Entity_GenTangents": _entity_gen,
}
