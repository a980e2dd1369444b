// streamFile: the first bytes of a file copied into host memory. Only regular
// files are read: opening a FIFO waits for a writer and a device can yield
// bytes forever, so the opened handle itself (not the name, which could be
// swapped in between) must be a plain file before anything is read.
#include <cstddef>

#ifdef _WIN32
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>

#  include <cerrno>
#endif

#include "utilities.h"

namespace zfx {
namespace {

#ifdef _WIN32

// A directory does not open without backup semantics; pipes and character
// devices (CON, NUL, COM1) open but are not disk files.
struct File {
  HANDLE handle = INVALID_HANDLE_VALUE;
  explicit File(const char *name) {
    handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) close();
  }
  ~File() { close(); }
  void close() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
  bool is_open() const { return handle != INVALID_HANDLE_VALUE; }
  // Reads until count bytes or the end of the file.
  void read(unsigned char *out, size_t count) {
    while (count > 0) {
      DWORD got = 0;
      const DWORD want = count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(count);
      if (!ReadFile(handle, out, want, &got, nullptr) || got == 0) return;
      out += got;
      count -= got;
    }
  }
};

#else

// Opened without blocking, so a FIFO without a writer answers at once, and
// without becoming the process's controlling terminal.
struct File {
  int fd = -1;
  explicit File(const char *name) {
    fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) close();
  }
  ~File() { close(); }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  bool is_open() const { return fd >= 0; }
  void read(unsigned char *out, size_t count) {
    while (count > 0) {
      const ssize_t got = ::read(fd, out, count);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      out += got;
      count -= static_cast<size_t>(got);
    }
  }
};

#endif

}  // namespace

int32_t stream_file(const char *file_name, void *buffer, int32_t count) noexcept {
  if (file_name == nullptr || (buffer == nullptr && count > 0)) return 0;
  File file(file_name);
  if (!file.is_open()) return 0;
  // A short file simply yields fewer bytes and the rest of the buffer stays
  // as it was. A count below 1 reads nothing. Bytes arrive as stored.
  if (count > 0) file.read(static_cast<unsigned char *>(buffer), static_cast<size_t>(count));
  return 1;
}

}  // namespace zfx
