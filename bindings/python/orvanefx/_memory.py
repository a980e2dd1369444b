"""Whether memory the host names by address can be read.

A foreign handle (an image-library bitmap, a vector or matrix in host
memory) or an int address reaches the libraries unchanged; reading through an
unmapped one ends the process. readable() asks the kernel instead, a byte
of every page the range touches (mappings are made of whole pages): on Linux
by reading /proc/self/mem, which fails with EIO where nothing is mapped
(process_vm_readv, which fails with EFAULT, where that file cannot be
opened); on Windows VirtualQuery walks the regions and wants every byte
committed and readable. Neither can tell what the bytes mean, nor whether
the memory stays mapped after the call.
"""
import ctypes
import mmap
import os
import sys

_PAGE = mmap.PAGESIZE


def _pages(address, size):
    """An address in each page of [address, address + size)."""
    yield address
    page = address - address % _PAGE + _PAGE
    while page < address + size:
        yield page
        page += _PAGE


def _by_call():
    """process_vm_readv on this process, or None where it is refused."""
    libc = ctypes.CDLL(None, use_errno=True)
    readv = getattr(libc, "process_vm_readv", None)
    if readv is None:
        return None

    class IoVec(ctypes.Structure):
        _fields_ = [("base", ctypes.c_void_p), ("len", ctypes.c_size_t)]

    readv.argtypes = (ctypes.c_int, ctypes.POINTER(IoVec), ctypes.c_ulong, ctypes.POINTER(IoVec), ctypes.c_ulong,
                      ctypes.c_ulong)
    readv.restype = ctypes.c_ssize_t
    scratch = ctypes.create_string_buffer(1)
    local, remote = IoVec(ctypes.addressof(scratch), 1), IoVec(0, 1)

    def probe(address, size, scratch=scratch):  # the default keeps the scratch byte alive
        pid = os.getpid()
        for a in _pages(address, size):
            remote.base = a
            if readv(pid, local, 1, remote, 1, 0) != 1:
                return False
        return True

    return probe if probe(ctypes.addressof(scratch), 1) else None


def _linux():
    pread, getpid = os.pread, os.getpid
    opened = {}  # pid -> descriptor of /proc/self/mem, which names that process only
    fallback = []

    def probe(address, size):
        pid = getpid()
        fd = opened.get(pid)
        if fd is None and pid not in opened:
            try:
                fd = os.open("/proc/self/mem", os.O_RDONLY | getattr(os, "O_CLOEXEC", 0))
            except OSError:
                fd = None
                fallback.append(_by_call())
            opened.clear()
            opened[pid] = fd
        if fd is None:
            call = fallback[-1] if fallback else None
            return True if call is None else call(address, size)  # nothing to ask: the host's word, as in C
        try:
            if address % _PAGE + size <= _PAGE:  # one page, the common case
                return len(pread(fd, 1, address)) == 1
            for a in _pages(address, size):
                if len(pread(fd, 1, a)) != 1:
                    return False
            return True
        except (OSError, OverflowError):
            return False

    return probe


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
