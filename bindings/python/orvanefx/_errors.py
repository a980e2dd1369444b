"""The errors of a refused argument: the built-in kinds, each also a
ctypes.ArgumentError, which is what ctypes itself raises for an argument it
cannot convert."""
import ctypes


class ArgumentTypeError(TypeError, ctypes.ArgumentError):
    pass


class ArgumentValueError(ValueError, ctypes.ArgumentError):
    pass


class ArgumentOverflowError(OverflowError, ctypes.ArgumentError):
    pass
