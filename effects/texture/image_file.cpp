// Reading an image file into memory: one handle, opened once, checked to be a
// regular file before a byte is read. Decoders then read the bytes from
// memory, so no read can block on a pipe or device, nothing can be swapped in
// between the check and the reads, and no read goes past the file's real end.
#include <cstdint>
#include <cstdlib>

#ifdef _WIN32
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <cerrno>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

#include "texture/image.h"

namespace ofx::texture {
namespace {

// FreeImage's memory streams count bytes in 32 bits.
constexpr uint64_t kMaxFileBytes = UINT32_MAX;

#ifdef _WIN32

struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

bool read_all(const char *file_name, FileBytes &out) {
  // A directory cannot be opened without FILE_FLAG_BACKUP_SEMANTICS; pipes,
  // consoles and devices open but are not disk files. Others may go on
  // writing, renaming or deleting the file, as the C library's fopen allows.
  Handle f{CreateFileA(file_name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (f.h == INVALID_HANDLE_VALUE || GetFileType(f.h) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(f.h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size == 0 || size > kMaxFileBytes || size > SIZE_MAX) return false;
  out.data = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(size)));
  if (out.data == nullptr) return false;
  out.size = static_cast<size_t>(size);
  size_t done = 0;
  while (done < out.size) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(out.size - done > 0x10000000 ? 0x10000000 : out.size - done);
    if (!ReadFile(f.h, out.data + done, want, &got, nullptr) || got == 0) return false;
    done += got;
  }
  return true;
}

#else

struct Handle {
  int fd;
  ~Handle() {
    if (fd >= 0) close(fd);
  }
};

bool read_all(const char *file_name, FileBytes &out) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; it
  // changes nothing for a regular file.
  Handle f{open(file_name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (f.fd < 0) return false;
  struct stat st;
  if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (st.st_size <= 0 || size > kMaxFileBytes || size > SIZE_MAX) return false;
  out.data = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(size)));
  if (out.data == nullptr) return false;
  out.size = static_cast<size_t>(size);
  size_t done = 0;
  while (done < out.size) {
    const ssize_t got = read(f.fd, out.data + done, out.size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the file shrank while being read
    done += static_cast<size_t>(got);
  }
  return true;
}

#endif

}  // namespace

FileBytes::~FileBytes() { std::free(data); }

bool read_regular_file(const char *file_name, FileBytes &out) {
  if (file_name == nullptr || out.data != nullptr) return false;
  if (read_all(file_name, out)) return true;
  std::free(out.data);
  out.data = nullptr;
  out.size = 0;
  return false;
}

}  // namespace ofx::texture
