"""Finds and opens the two shared libraries.

Order: the directory named by ORVANEFX_LIB_DIR (when set, the only place
looked at, so that a wrong setting fails instead of loading another copy),
then the package's own directory (the wheels), then the library directory
of the install tree the package sits in (PREFIX/lib/python3/dist-packages/
orvanefx beside PREFIX/lib/<multiarch>: the .debs, the tarball unpacked
anywhere, cmake --install), then the platform's search by soname.
"""
import ctypes
import os
import sys
import sysconfig

_WINDOWS = sys.platform == "win32"
# The names a host loads: the soname on Linux, the DLL on Windows.
FILES = {
    "OrvaneFx": "OrvaneFx.dll" if _WINDOWS else "libOrvaneFx.so.1",
    "ZintuFx": "ZintuFx.dll" if _WINDOWS else "libZintuFx.so.1",
}
_HERE = os.path.dirname(os.path.abspath(__file__))
_opened = {}


class Library:
    """One opened library: C-convention and (on Windows) stdcall views of it."""

    def __init__(self, path):
        self.path = path
        self.cdecl = ctypes.CDLL(path)
        self.stdcall = ctypes.WinDLL(path) if _WINDOWS else self.cdecl


def _install_tree_dirs():
    """The library folders of the install tree around the package, if it is
    in one (PREFIX/lib/python3/dist-packages or site-packages)."""
    site = os.path.dirname(_HERE)
    python = os.path.dirname(site)
    lib = os.path.dirname(python)
    if os.path.basename(site) not in ("dist-packages", "site-packages") or os.path.basename(lib) != "lib":
        return []
    multiarch = sysconfig.get_config_var("MULTIARCH")
    dirs = [os.path.join(lib, multiarch)] if multiarch else []
    return dirs + [lib]


def _candidates(name):
    file = FILES[name]
    env = os.environ.get("ORVANEFX_LIB_DIR")
    if env:
        return [os.path.join(env, file)]
    found = [os.path.join(d, file) for d in [_HERE] + _install_tree_dirs()]
    return [path for path in found if os.path.exists(path)] + [file]


def open_library(name):
    if name in _opened:
        return _opened[name]
    tried = []
    for path in _candidates(name):
        try:
            lib = Library(path)
        except OSError as e:
            tried.append("%s (%s)" % (path, e))
            continue
        _opened[name] = lib
        return lib
    env = os.environ.get("ORVANEFX_LIB_DIR")
    hint = ("ORVANEFX_LIB_DIR=%s names the directory looked in" % env if env else
            "set ORVANEFX_LIB_DIR to the directory that holds %s and %s" % (FILES["OrvaneFx"], FILES["ZintuFx"]))
    raise OSError("orvanefx: cannot load %s (%s); tried: %s" % (FILES[name], hint, "; ".join(tried)))
