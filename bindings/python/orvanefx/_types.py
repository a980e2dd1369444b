"""The binding of one export: every argument is checked and converted in
Python, so that nothing the C side would misread (a wrapped int, a short or
read-only buffer, a stray extra argument) ever crosses.

int and unsigned take Python ints (numpy's too, anything with __index__)
within the C type's 32-bit range; float takes real numbers. Handles and
addresses are pointer-sized: any value from the signed minimum to the
unsigned maximum, so an address round-trips however the host holds it. A
handle of a kind the libraries make must be one they returned as that kind
(_handles.py); a foreign handle (host memory, an image-library bitmap) must
be readable for the bytes the call reads. Buffers are checked against the
bytes and the element type the call reads or writes, as the generator's
table gives them per export; an int address or ctypes pointer must be
readable for those bytes.

The errors are TypeError, ValueError and OverflowError, each also a
ctypes.ArgumentError, which is what ctypes itself raised for a bad argument.
"""
import ctypes
import numbers
import operator
import os
import sys

from ._errors import ArgumentOverflowError, ArgumentTypeError, ArgumentValueError
from ._handles import handles_of, kind_of
from ._lib import open_library
from ._memory import readable


_POINTER_BITS = ctypes.sizeof(ctypes.c_void_p) * 8
_RANGES = {  # type word: lowest, highest, what it is called in messages
    "int": (-2 ** 31, 2 ** 31 - 1, "an int from -2147483648 to 2147483647"),
    "unsigned": (0, 2 ** 32 - 1, "an int from 0 to 4294967295"),
    # Signed and unsigned spellings of one address are both accepted.
    "handle": (-2 ** (_POINTER_BITS - 1), 2 ** _POINTER_BITS - 1,
               "a %d-bit handle (an int from -2**%d to 2**%d - 1)" % (_POINTER_BITS, _POINTER_BITS - 1,
                                                                     _POINTER_BITS)),
}
_ADDRESS_RANGE = _RANGES["handle"][:2]
_CArg = type(ctypes.byref(ctypes.c_int()))
_POINTERS = (ctypes.c_void_p, ctypes.c_char_p, ctypes._Pointer, _CArg)
_WINDOWS = sys.platform == "win32"


class _Arg:
    """One argument of one export, for the messages about it."""

    def __init__(self, export, index, name, what):
        self.export, self.index, self.name, self.what = export, index, name, what

    def fail(self, error, got):
        return error("%s: argument %d (%s) takes %s, not %s" % (self.export, self.index + 1, self.name, self.what,
                                                                 got))


def _describe(value):
    if isinstance(value, (numbers.Number, str, bytes)) and len(repr(value)) <= 40:
        return "%s %r" % (type(value).__name__, value)
    return type(value).__name__


# Converters: value -> what the ctypes argument type takes.

def _integer(arg, value):
    if isinstance(value, float) or not hasattr(type(value), "__index__"):
        raise arg.fail(ArgumentTypeError, _describe(value))
    return operator.index(value)


def _int_converter(arg, kind):
    low, high, _ = _RANGES[kind]
    wrap = 2 ** _POINTER_BITS if kind == "handle" else 0
    direct = wrap // 2 - 1 if wrap else high  # the highest value that goes as it is

    def convert(value):
        if type(value) is int and low <= value <= direct:
            return value  # the common case, first
        v = _integer(arg, value)
        if not low <= v <= high:
            raise arg.fail(ArgumentOverflowError, _describe(value))
        return v - wrap if wrap and v >= wrap // 2 else v  # an unsigned address as the signed intptr_t

    return convert


def _a(word):
    return ("an " if word[0] in "aeiou" else "a ") + word


def _handle_converter(arg, kind, null_ok):
    """A handle that the libraries returned as kind (0 too where null_ok)."""
    to_int = _int_converter(arg, "handle")
    arg.what = "%s handle that the library returned%s" % (_a(kind), " or 0" if null_ok else "")

    handles = handles_of(kind)

    def convert(value):
        v = to_int(value)
        if v in handles or v == 0 and null_ok:
            return v
        other = kind_of(v)
        if other is not None:
            got = "%s, %s handle" % (_describe(value), _a(other))
        else:
            got = "%s, which the library did not return%s" % (
                _describe(value), "" if kind != "particle" else " or has freed")
        raise arg.fail(ArgumentValueError, got)

    return convert


_WORD = ctypes.sizeof(ctypes.c_void_p)


def _points_at_readable(address):
    """An image-library bitmap: a pointer to its private data, which must be
    readable itself."""
    if not readable(address, _WORD):
        return False
    return readable(ctypes.c_void_p.from_address(address).value or 0, _WORD)


def _foreign_converter(arg, size, null_ok):
    """A handle to memory the libraries read: size bytes of the host's own,
    or (size None) an image-library bitmap."""
    to_int = _int_converter(arg, "handle")
    if size is None:
        arg.what = "%s naming an image-library bitmap%s" % (arg.what, " (or 0)" if null_ok else "")
        check = _points_at_readable
    else:
        arg.what = "%s, readable for %d bytes%s" % (arg.what, size, " (or 0)" if null_ok else "")

        def check(address):
            return readable(address, size)

    def convert(value):
        v = to_int(value)
        if v == 0 and null_ok or check(v % 2 ** _POINTER_BITS):
            return v
        raise arg.fail(ArgumentValueError, "%s, which is not readable memory" % _describe(value))

    return convert


def _float_converter(arg):
    def convert(value):
        if isinstance(value, (str, bytes, bytearray)):
            raise arg.fail(ArgumentTypeError, _describe(value))
        try:
            return float(value)
        except OverflowError:  # an int beyond every double; a large double itself goes as infinity
            raise arg.fail(ArgumentOverflowError, _describe(value)) from None
        except (TypeError, ValueError):
            raise arg.fail(ArgumentTypeError, _describe(value)) from None

    return convert


def _encode_path(name):
    # The libraries open files through the narrow API: the file system's own
    # bytes on POSIX. On Windows they try the ANSI code page first and then
    # the name as UTF-8, so a name the code page cannot spell goes as UTF-8.
    if not _WINDOWS:
        return os.fsencode(name)
    try:
        return name.encode("mbcs", "strict")
    except UnicodeError:
        return name.encode("utf-8")


def _string_converter(arg, file_name):
    def convert(value):
        if value is None:
            return None
        if file_name and not isinstance(value, (str, bytes)) and hasattr(type(value), "__fspath__"):
            value = os.fspath(value)
        if isinstance(value, str):
            try:
                value = _encode_path(value) if file_name else value.encode("utf-8")
            except UnicodeError as e:
                raise arg.fail(ArgumentValueError, "%s (%s)" % (_describe(value), e)) from None
        elif not isinstance(value, bytes):
            raise arg.fail(ArgumentTypeError, _describe(value))
        if b"\0" in value:
            raise arg.fail(ArgumentValueError, "a string with an embedded null byte")
        return value

    return convert


class _PyBuffer(ctypes.Structure):
    _fields_ = [("buf", ctypes.c_void_p), ("obj", ctypes.py_object), ("len", ctypes.c_ssize_t),
                ("itemsize", ctypes.c_ssize_t), ("readonly", ctypes.c_int), ("ndim", ctypes.c_int),
                ("format", ctypes.c_char_p), ("shape", ctypes.c_void_p), ("strides", ctypes.c_void_p),
                ("suboffsets", ctypes.c_void_p), ("internal", ctypes.c_void_p)]


_get_buffer = ctypes.pythonapi.PyObject_GetBuffer
_get_buffer.argtypes = (ctypes.py_object, ctypes.POINTER(_PyBuffer), ctypes.c_int)
_get_buffer.restype = ctypes.c_int
_release_buffer = ctypes.pythonapi.PyBuffer_Release
_release_buffer.argtypes = (ctypes.POINTER(_PyBuffer),)
_release_buffer.restype = None
_PYBUF_SIMPLE, _PYBUF_WRITABLE = 0, 1  # one contiguous block; writable too


class _View:
    """A buffer export held for the length of one call."""

    view = None

    def __init__(self, obj, writable):
        view = _PyBuffer()
        # Raises the exporter's error: TypeError for no buffer, BufferError
        # or (numpy) ValueError for a read-only or scattered one.
        _get_buffer(obj, ctypes.byref(view), _PYBUF_WRITABLE if writable else _PYBUF_SIMPLE)
        self.view = view

    def release(self):
        view, self.view = self.view, None
        if view is not None:
            _release_buffer(ctypes.byref(view))

    __del__ = release


class _Buffer:
    """An address argument and the bytes the call may touch through it:
    `per` bytes times the argument at `count` (or `per` alone when count is
    None); `access` is read, write or keep (the library stores the address
    and reads it later)."""

    def __init__(self, arg, access, per, count, count_name, null_ok, element=None):
        self.arg, self.access, self.per, self.count, self.null_ok = arg, access, per, count, null_ok
        self.element = element
        if per == 0:
            size = ""
        elif count is None:
            size = " of %d bytes" % per
        else:
            size = " of %s bytes" % count_name if per == 1 else " of %d bytes per %s" % (per, count_name)
        kind = "a writable buffer" if access == "write" else "a buffer"
        if element is not None:
            kind += " of %s" % ELEMENTS[element][1]
            size = size.replace(" of ", ", ", 1)
        arg.what = "%s%s, an int address%s" % (kind, size, " or None" if null_ok else "")

    def size(self, args):
        return self.per if self.count is None else self.per * max(args[self.count], 0)

    def convert(self, value, args, views):
        """The address to pass; a held buffer view goes into views."""
        arg = self.arg
        if value is None:
            if not self.null_ok and self.size(args) > 0:
                raise arg.fail(ArgumentValueError, "None")
            return None
        if isinstance(value, numbers.Integral):  # numpy's ints too, whose buffer is the scalar
            v = int(value)
            if not _ADDRESS_RANGE[0] <= v <= _ADDRESS_RANGE[1]:
                raise arg.fail(ArgumentOverflowError, _describe(value))
            return self._probed(v % 2 ** _POINTER_BITS, value, args)
        if isinstance(value, _POINTERS):
            # Pointers: their value, not their own storage; only their readability can be known.
            if isinstance(value, _CArg):
                return value  # byref() of a ctypes object: its own storage, which ctypes sized
            self._probed(ctypes.cast(value, ctypes.c_void_p).value or 0, value, args)
            return value
        writable = self.access == "write"
        extent, readonly, form = buffer_form(value)
        if extent is None:
            raise arg.fail(ArgumentTypeError, _describe(value))
        if writable and readonly:
            raise arg.fail(ArgumentTypeError, "read-only %s" % type(value).__name__)
        if self.element is not None and form not in ELEMENTS[self.element][0]:
            raise arg.fail(ArgumentTypeError, "%s of %s" % (type(value).__name__, _format_name(form)))
        need = self.size(args)
        if extent < need:
            raise arg.fail(ArgumentValueError, "%s of %d bytes, %d needed" % (type(value).__name__, extent, need))
        if type(value) is bytes:
            return value  # ctypes passes the bytes' own storage
        try:
            if readonly:
                view = _View(value, False)
                views.append(view)
                return view.view.buf
            holder = _NO_BYTES.from_buffer(value)  # holds the export until the call returns
        except (BufferError, ValueError, TypeError) as e:  # scattered: numpy says ValueError
            raise arg.fail(ArgumentTypeError, "%s (%s)" % (type(value).__name__, e)) from None
        views.append(holder)
        return ctypes.addressof(holder)

    def _probed(self, address, value, args):
        need = self.size(args)
        if address == 0:
            if need > 0 and not self.null_ok:
                raise self.arg.fail(ArgumentValueError, "%s, a null address" % _describe(value))
            return address
        if not readable(address, need):
            raise self.arg.fail(ArgumentValueError, "%s, which is not readable for %d bytes" % (_describe(value),
                                                                                              need))
        return address


def _native(form):
    """The element code of a buffer format in this machine's byte order and
    standard sizes ('f', 'i', 'I', ...), or None for any other."""
    if form[:1] in ("@", "=") or form[:1] == "<" and sys.byteorder == "little" or \
            form[:1] in (">", "!") and sys.byteorder == "big":
        form = form[1:]
    return form if len(form) == 1 else None


# What each element type word takes: (accepted (code, item size) pairs, its name).
ELEMENTS = {
    "float32": ({("f", 4)}, "32-bit floats"),
    "int32": ({("i", 4), ("l", 4)}, "32-bit signed ints"),
    "uint32": ({("I", 4), ("L", 4)}, "32-bit unsigned ints"),
}


def _format_name(form):
    code, size = form
    if code is None:
        return "elements of another layout"
    names = {"f": "floats", "d": "floats", "e": "floats", "b": "signed ints", "h": "signed ints",
             "i": "signed ints", "l": "signed ints", "q": "signed ints", "n": "signed ints", "B": "unsigned ints",
             "H": "unsigned ints", "I": "unsigned ints", "L": "unsigned ints", "Q": "unsigned ints",
             "N": "unsigned ints", "c": "chars", "?": "bools"}
    return "%d-bit %s ('%s')" % (8 * size, names.get(code, "elements"), code)


_NO_BYTES = ctypes.c_char * 0


def buffer_extent(value):
    """(bytes, read-only) of a buffer argument; (None, None) for no buffer."""
    t = type(value)
    if t is bytearray:
        return len(value), False
    if t is bytes:
        return len(value), True
    try:
        m = memoryview(value)
    except TypeError:
        return None, None
    with m:
        return m.nbytes, m.readonly


def buffer_form(value):
    """(bytes, read-only, (element code, item size)) of a buffer argument;
    (None, None, None) for no buffer."""
    t = type(value)
    if t is bytearray:
        return len(value), False, ("B", 1)
    if t is bytes:
        return len(value), True, ("B", 1)
    try:
        m = memoryview(value)
    except TypeError:
        return None, None, None
    with m:
        return m.nbytes, m.readonly, (_native(m.format), m.itemsize)


def address_of(value):
    """The address a host array argument stands for, as an int (0 for None)."""
    if isinstance(value, _CArg):
        raise TypeError("byref() hides its offset; pass the object itself")
    if value is None:
        return 0
    if isinstance(value, _POINTERS):
        return ctypes.cast(value, ctypes.c_void_p).value or 0
    if isinstance(value, numbers.Integral):
        return int(value)
    view = _View(value, False)
    try:
        return view.view.buf or 0
    finally:
        view.release()


_CTYPE = {"int": ctypes.c_int32, "unsigned": ctypes.c_uint32, "float": ctypes.c_float, "handle": ctypes.c_ssize_t,
          "address": ctypes.c_void_p, "string": ctypes.c_char_p}
_RESULT = {"void": None, "int": ctypes.c_int32, "unsigned": ctypes.c_uint32, "float": ctypes.c_float,
           "handle": ctypes.c_ssize_t, "address": ctypes.c_ssize_t, "string": ctypes.c_char_p}


_PLAIN_CALLS = {}
# The common case of each type word, which goes as it is, tested inline;
# anything else goes through the argument's converter.
_INLINE = {
    "int": "type({a}) is int and -2147483648 <= {a} <= 2147483647",
    "unsigned": "type({a}) is int and 0 <= {a} <= 4294967295",
    "handle": "type({a}) is int and %d <= {a} <= %d" % (-2 ** (_POINTER_BITS - 1), 2 ** (_POINTER_BITS - 1) - 1),
    # ctypes' c_float takes ints too; these convert to a double exactly.
    "float": "type({a}) is float or type({a}) is int and -9007199254740992 <= {a} <= 9007199254740992",
}


_MISSING = object()  # an argument not given


def _plain_call(kinds, makes, after):
    """The maker of a call whose arguments need no buffer, spelled out with
    the common case of each argument inline: a loop over converters would
    cost more than the checks themselves, and so would taking the arguments
    as *args. kinds: a type word per argument, or "kind" for a handle of a
    kind the libraries make, whose common case is a handle they returned as
    that kind (in the set k<i>). makes: whether the result is a new handle,
    added to the set of the kind made. after: whether a note runs with the
    converted arguments and the result."""
    key = (kinds, makes, after)
    if key not in _PLAIN_CALLS:
        n = len(kinds)
        args = ["a%d" % i for i in range(n)]
        params = "".join("%s=MISSING, " % a for a in args) + ("/, " if n else "")
        lines = ["def make(fn, check_count, MISSING, made, note%s%s):" % ("".join(", c%d" % i for i in range(n)),
                                                                 "".join(", k%d" % i for i in range(n))),
                 "    def call(%s*more, **kwargs):" % params,
                 "        if more or kwargs%s:" % (" or %s is MISSING" % args[-1] if n else ""),
                 "            check_count(tuple(a for a in (%s) if a is not MISSING) + more, kwargs)" % (
                     "".join(a + ", " for a in args))]
        for i, (a, kind) in enumerate(zip(args, kinds)):
            test = _INLINE.get(kind)
            if kind == "kind":
                test = "type({a}) is int and {a} in k%d" % i
            lines.append("        %s = c%d(%s)" % (a, i, a) if test is None else
                         "        if not (%s):\n            %s = c%d(%s)" % (test.format(a=a), a, i, a))
        if makes or after:
            lines.append("        r = fn(%s)" % ", ".join(args))
            if makes:
                lines += ["        if r:", "            made(r)"]
            if after:
                lines.append("        note((%s), r)" % "".join(a + ", " for a in args))
            lines.append("        return r")
        else:
            lines.append("        return fn(%s)" % ", ".join(args))
        lines += ["    return call", ""]
        scope = {}
        exec("\n".join(lines), scope)
        _PLAIN_CALLS[key] = scope["make"]
    return _PLAIN_CALLS[key]


def bind(library, name, symbol, convention, args, result, doc, buffers=None, file_names=(), kinds=None,
         makes=None):
    """The export as a checked Python function over its ctypes function.

    args: (name, type word) per argument; buffers: argument index ->
    (access, bytes per count, index of the count argument or None, None
    allowed, element type word or None); file_names: indices of the string
    arguments that name files; kinds: handle argument index -> (the kind of
    record it takes, or the bytes read from a foreign handle; 0 allowed);
    makes: the kind of record whose new handle the export returns."""
    lib = open_library(library)
    if lib.stdcall is lib.cdecl:  # Linux: plain names, the C convention
        fn = lib.cdecl[name]
    else:
        fn = (lib.cdecl if convention == "cdecl" else lib.stdcall)[symbol]
    fn.argtypes = tuple(_CTYPE[t] for _, t in args)
    fn.restype = _RESULT[result]
    buffers = buffers or {}
    kinds = kinds or {}
    signature = doc.split("\n", 1)[0]

    plain, later = [], []
    words, record_kinds = [], []
    for i, (arg_name, t) in enumerate(args):
        arg = _Arg(name, i, arg_name, "")
        word, record_kind = t, None
        if t == "address":
            if i not in buffers:
                raise ValueError("%s: no buffer rule for argument %d" % (name, i + 1))
            access, per, count, null_ok, element = buffers[i]
            later.append((i, _Buffer(arg, access, per, count, None if count is None else args[count][0], null_ok,
                                     element)))
            continue
        if t == "string":
            arg.what = ("str, bytes, os.PathLike or None" if i in file_names else "str, bytes or None")
            plain.append((i, _string_converter(arg, i in file_names)))
        elif t == "float":
            arg.what = "a real number"
            plain.append((i, _float_converter(arg)))
        elif t == "handle" and i in kinds:
            taken, null_ok = kinds[i]
            if isinstance(taken, str):
                word, record_kind = "kind", handles_of(taken)
                plain.append((i, _handle_converter(arg, taken, null_ok)))
            else:
                word = "foreign"
                arg.what = _RANGES[t][2]
                plain.append((i, _foreign_converter(arg, taken, null_ok)))
        else:
            if t == "handle":
                raise ValueError("%s: no kind for handle argument %d" % (name, i + 1))
            arg.what = _RANGES[t][2]
            plain.append((i, _int_converter(arg, t)))
        words.append(word)
        record_kinds.append(record_kind)
    n = len(args)

    def check_count(given, kwargs):
        if kwargs:
            raise TypeError("%s takes no keyword arguments (%s given)" % (signature, ", ".join(kwargs)))
        if len(given) != n:
            raise TypeError("%s takes %d argument%s (%d given)" % (signature, n, "" if n == 1 else "s", len(given)))

    from ._handles import HOOKS as PARTICLE_HOOKS, After
    from ._mesh import HOOKS as MESH_HOOKS  # which itself uses this module's helpers

    hook = MESH_HOOKS.get(name) or PARTICLE_HOOKS.get(name)
    note = hook.note if isinstance(hook, After) else None
    if not later:
        made = None if makes is None else handles_of(makes).add
        call = _plain_call(tuple(words), makes is not None, note is not None)(
            fn, check_count, _MISSING, made, note, *[c for _, c in plain], *record_kinds)
    else:
        assert makes is None, name

        def call(*given, **kwargs):
            if len(given) != n or kwargs:
                check_count(given, kwargs)
            values = list(given)
            for i, c in plain:  # the counts first: the buffer sizes come from them
                values[i] = c(given[i])
            views = []
            try:
                for i, b in later:
                    values[i] = b.convert(given[i], values, views)
                result = fn(*values)
            finally:
                for v in views:
                    if type(v) is _View:
                        v.release()
            if note is not None:
                note(given, result, values)  # the host's own objects, for what the note keeps, and what crossed
            return result

    call.__name__ = call.__qualname__ = name
    call.__doc__ = doc
    call.__module__ = "orvanefx"
    call._arg_names = tuple(a for a, _ in args)
    call._c_types = fn.argtypes, fn.restype  # for the call-cost benchmark's bare ctypes twin
    return call if hook is None or note is not None else hook(call)
