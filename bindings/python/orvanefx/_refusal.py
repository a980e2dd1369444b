"""Why Texture_Load gave 0: the line the library logs through ORVANE_LOG."""
import os
import tempfile

_PREFIX = "orvanefx: Texture_Load("


def log_refusals(path=None):
    """Make every refused load append its reason to path (a temporary file
    of this process when None) and return the path. The library reads
    ORVANE_LOG when a load fails, so this takes effect at once."""
    if path is None:
        fd, path = tempfile.mkstemp(prefix="orvanefx-refusals-", suffix=".log")
        os.close(fd)
    os.environ["ORVANE_LOG"] = os.fspath(path)
    return os.environ["ORVANE_LOG"]


def last_refusal():
    """The reason of the last refused load in the log file ORVANE_LOG
    names, as "<step>: <rule> at byte <offset>", or None when there is no
    log file or nothing in it."""
    path = os.environ.get("ORVANE_LOG")
    if not path or path == "stderr":
        return None
    try:
        with open(path, "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()
    except OSError:
        return None
    for line in reversed(lines):
        # The file name is quoted with its quotes escaped: the reason
        # follows the first unescaped quote, then '): '.
        if not line.startswith(_PREFIX + '"'):
            continue
        i = len(_PREFIX) + 1
        while i < len(line) and line[i] != '"':
            i += 2 if line[i] == "\\" else 1
        if line.startswith('"): ', i):
            return line[i + 4:]
    return None
