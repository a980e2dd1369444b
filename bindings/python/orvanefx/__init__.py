"""Python bindings of OrvaneFx and ZintuFx.

    import orvanefx as fx
    fx.glInitExt()               # with the host's GL context current
    fx.Texture_InitSystem()
    fx.Render_Color(255, 128, 0, 1.0)
    fx.Render_Quad(8, 8, 16, 16)

Every export of both libraries is an attribute under its own name, a
function that checks its arguments before anything crosses: their number
(TypeError with the export's signature), ints against their C type's range
(OverflowError; handles and returned addresses are pointer-sized ints), floats
as real numbers, strings as str (sent as UTF-8) or bytes and file names also
as os.PathLike, string results as bytes. A handle of a record kind must be one
the libraries returned as that kind (ValueError), a foreign handle (host
memory, an image-library bitmap) readable memory. Host arrays are any
contiguous buffer (array.array, numpy or ctypes arrays) of the element type
the export reads (32-bit floats or ints), checked against the bytes the call
reads or writes and, where it writes, for writability; a ctypes pointer or
an int address must be readable. The errors of an argument are TypeError,
ValueError or OverflowError, each also a ctypes.ArgumentError, and name the
export, the argument and what it takes. A surface holds the arrays it was
given until they are replaced.

log_refusals() makes each Texture_Load that gives 0 log why (ORVANE_LOG),
and last_refusal() reads back the last reason.

The libraries are looked for in ORVANEFX_LIB_DIR when it is set, else beside
this package, else by soname (libOrvaneFx.so.1, libZintuFx.so.1).
"""

from ._exports import *  # noqa: F401,F403
from ._exports import __all__ as _exported
from ._lib import FILES, open_library
from ._refusal import last_refusal, log_refusals
from ._types import address_of
from ._version import __version__  # noqa: F401



def array_at(address, ctype, count):
    """A ctypes array of count ctype items over memory the library returned
    (Surface_GetTangents, glMapBufferObj...); it does not own the memory."""
    if not address:
        raise ValueError("null address")
    return (ctype * count).from_address(address)


def library_path(name):
    """The file the library "OrvaneFx" or "ZintuFx" was loaded from."""
    return open_library(name).path


__all__ = list(_exported) + ["address_of", "array_at", "library_path", "last_refusal", "log_refusals", "FILES",
                             "__version__"]
