"""Whether memory the host names by address can be read.

A foreign handle (an image-library bitmap, a vector or matrix in host
memory) or an int address reaches the libraries unchanged; reading through an
unmapped one ends the process. readable() asks the kernel instead: on Linux
process_vm_readv copies the bytes from this process into scratch and fails
with EFAULT where they are not mapped (/proc/self/mem when that call is not
allowed); on Windows VirtualQuery walks the regions and wants every byte
committed and readable. Neither can tell what the bytes mean, nor whether the
memory stays mapped after the call.
"""
import ctypes
import os
import sys

_SCRATCH = 4096  # bytes copied per system call


def _linux():
    libc = ctypes.CDLL(None, use_errno=True)
    try:
        readv = libc.process_vm_readv
    except AttributeError:
        readv = None

    class IoVec(ctypes.Structure):
        _fields_ = [("base", ctypes.c_void_p), ("len", ctypes.c_size_t)]

    scratch = ctypes.create_string_buffer(_SCRATCH)
    local, remote = IoVec(ctypes.addressof(scratch), 0), IoVec(0, 0)
    pid = os.getpid()
    if readv is not None:
        readv.argtypes = (ctypes.c_int, ctypes.POINTER(IoVec), ctypes.c_ulong, ctypes.POINTER(IoVec),
                          ctypes.c_ulong, ctypes.c_ulong)
        readv.restype = ctypes.c_ssize_t
        # Refused by a seccomp policy or a missing call: use the file instead.
        local.len, remote.base, remote.len = 1, ctypes.addressof(scratch), 1
        if readv(pid, local, 1, remote, 1, 0) != 1:
            readv = None

    def by_call(address, size, scratch=scratch):  # the default keeps the scratch alive
        while size > 0:
            n = min(size, _SCRATCH)
            local.len, remote.base, remote.len = n, address, n
            if readv(pid, local, 1, remote, 1, 0) != n:
                return False
            address, size = address + n, size - n
        return True

    def by_file(address, size):
        try:
            fd = os.open("/proc/self/mem", os.O_RDONLY)
        except OSError:
            return True  # nothing to ask: left to the host, as in C
        try:
            while size > 0:
                n = min(size, _SCRATCH)
                if len(os.pread(fd, n, address)) != n:
                    return False
                address, size = address + n, size - n
            return True
        except (OSError, OverflowError):
            return False
        finally:
            os.close(fd)

    return by_call if readv is not None else by_file


def _windows():
    kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)

    class Info(ctypes.Structure):  # MEMORY_BASIC_INFORMATION; PartitionId in 64-bit builds only
        _fields_ = ([("BaseAddress", ctypes.c_void_p), ("AllocationBase", ctypes.c_void_p),
                     ("AllocationProtect", ctypes.c_uint32)] +
                    ([("PartitionId", ctypes.c_uint16)] if ctypes.sizeof(ctypes.c_void_p) == 8 else []) +
                    [("RegionSize", ctypes.c_size_t), ("State", ctypes.c_uint32), ("Protect", ctypes.c_uint32),
                     ("Type", ctypes.c_uint32)])

    query = kernel32.VirtualQuery
    query.argtypes = (ctypes.c_void_p, ctypes.POINTER(Info), ctypes.c_size_t)
    query.restype = ctypes.c_size_t
    mem_commit = 0x1000
    readable_protections = 0x02 | 0x04 | 0x08 | 0x20 | 0x40 | 0x80  # READONLY ... EXECUTE_WRITECOPY
    guard_or_none = 0x100 | 0x01  # PAGE_GUARD, PAGE_NOACCESS
    info = Info()

    def by_query(address, size):
        end = address + size
        while address < end:
            if query(address, ctypes.byref(info), ctypes.sizeof(info)) == 0:
                return False
            if (info.State != mem_commit or not info.Protect & readable_protections or
                    info.Protect & guard_or_none):
                return False
            address = (info.BaseAddress or 0) + info.RegionSize
        return True

    return by_query


_probe = _windows() if sys.platform == "win32" else _linux()


def readable(address, size):
    """True when size bytes from address can be read now (size 0: always)."""
    if size <= 0:
        return True
    if address <= 0 or address + size > 2 ** (ctypes.sizeof(ctypes.c_void_p) * 8):
        return False
    return _probe(address, size)
