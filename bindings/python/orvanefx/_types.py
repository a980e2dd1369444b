"""ctypes types for the export lists' type words, and the binding of one export.

int, unsigned and float take what ctypes' own types take (Python and numpy
ints; floats and ints for float). Handles and returned addresses are
pointer-sized signed integers (intptr_t), so any address round-trips and 0
stays 0. Strings and host arrays go through the converters below.
"""
import ctypes
import numbers

from ._lib import open_library


class String:
    """A `string` argument: str (sent as UTF-8), bytes, or None (a null pointer)."""

    @classmethod
    def from_param(cls, value):
        if value is None:
            return None
        if isinstance(value, str):
            value = value.encode("utf-8")
        elif not isinstance(value, bytes):
            raise TypeError("expected str, bytes or None, not %s" % type(value).__name__)
        if b"\0" in value:
            raise ValueError("embedded null byte")
        return ctypes.c_char_p(value)  # ctypes keeps value alive for the call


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
_PYBUF_SIMPLE = 0  # one contiguous block, read-only exporters included


class _View:
    """Holds a buffer export for as long as the converted argument lives."""

    held = False

    def __init__(self, obj):
        self.view = _PyBuffer()
        _get_buffer(obj, ctypes.byref(self.view), _PYBUF_SIMPLE)  # raises the exporter's error
        self.held = True

    def __del__(self):
        if self.held:
            _release_buffer(ctypes.byref(self.view))


class _Address(ctypes.c_void_p):
    pass


_CArg = type(ctypes.byref(ctypes.c_int()))


def address_of(value):
    """The address a host array argument stands for, as an int (0 for None)."""
    if isinstance(value, _CArg):
        raise TypeError("byref() hides its offset; pass the object itself")
    a = HostArray.from_param(value)
    return 0 if a is None else ctypes.cast(a, ctypes.c_void_p).value or 0


class HostArray:
    """An `address` argument: the memory of any object with the buffer protocol
    (array.array, bytearray, bytes, memoryview, numpy arrays, ctypes arrays and
    scalars), a ctypes pointer or byref(), an int address (numpy ints too), or
    None (0).

    Only the address crosses: the library keeps no reference to the object, so
    the host keeps it alive and unresized while the library may still use it
    (a surface reads its arrays until they are replaced)."""

    @classmethod
    def from_param(cls, value):
        if value is None:
            return None
        if isinstance(value, numbers.Integral):  # numpy's ints too, whose buffer is the scalar
            return _Address(int(value))
        if isinstance(value, (ctypes.c_void_p, ctypes.c_char_p, ctypes._Pointer, _CArg)):
            return value  # pointers: their value, not their own storage
        a = _Address()
        a._view = _View(value)
        a.value = a._view.view.buf
        return a


_ARG = {"int": ctypes.c_int32, "unsigned": ctypes.c_uint32, "float": ctypes.c_float,
        "handle": ctypes.c_ssize_t, "address": HostArray, "string": String}
_RESULT = {"void": None, "int": ctypes.c_int32, "unsigned": ctypes.c_uint32, "float": ctypes.c_float,
           "handle": ctypes.c_ssize_t, "address": ctypes.c_ssize_t, "string": ctypes.c_char_p}


def bind(library, name, symbol, convention, args, result, doc):
    """The export as a ctypes function with its argument and result types."""
    lib = open_library(library)
    if lib.stdcall is lib.cdecl:  # Linux: plain names, the C convention
        fn = lib.cdecl[name]
    else:
        fn = (lib.cdecl if convention == "cdecl" else lib.stdcall)[symbol]
    fn.argtypes = tuple(_ARG[t] for t in args)
    fn.restype = _RESULT[result]
    fn.__name__ = name
    fn.__doc__ = doc
    return fn
