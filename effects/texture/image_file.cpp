// Reading an image file into memory: one handle, opened once, checked to be a
// regular file before a byte is read. Decoders then read the bytes from
// memory, so no read can block on a pipe or device, nothing can be swapped in
// between the check and the reads, and no read goes past the file's real end.
// Only as much is read as the format's reader needs: the size a file claims
// (a sparse file claims gigabytes it does not hold) costs nothing by itself.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#ifdef _WIN32
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>

#  include <string>
#else
#  include <cerrno>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

#include "texture/formats/table.h"
#include "texture/image.h"
#include "texture/refusal.h"

namespace ofx::texture {
namespace {

// FreeImage's memory streams count bytes in 32 bits.
constexpr uint64_t kMaxFileBytes = UINT32_MAX;
// The first piece read of a format that marks its own end: most files whole.
constexpr uint64_t kFirstPiece = uint64_t{64} << 10;

#ifdef _WIN32

// The name as UTF-16 when it is valid UTF-8 beyond ASCII; empty otherwise.
std::wstring utf8_name(const char *file_name) {
  bool ascii = true;
  for (const char *c = file_name; *c != 0; ++c) ascii = ascii && static_cast<unsigned char>(*c) < 0x80;
  if (ascii) return {};
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, file_name, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, file_name, -1, wide.data(), n) != n) return {};
  return wide;
}

class RegularFile {
 public:
  ~RegularFile() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  // A directory cannot be opened without FILE_FLAG_BACKUP_SEMANTICS; pipes,
  // consoles and devices open but are not disk files. Others may go on
  // writing, renaming or deleting the file, as the C library's fopen allows.
  // Names are in the ANSI code page, as the C library's fopen takes them; a
  // name not found there that is valid UTF-8 is the UTF-8 name of a file,
  // so that names in any script reach it.
  bool open(const char *file_name) {
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    h_ = CreateFileA(file_name, GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h_ == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      const std::wstring wide =
          error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
              ? utf8_name(file_name)
              : std::wstring();
      if (!wide.empty())
        h_ = CreateFileW(wide.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (h_ == INVALID_HANDLE_VALUE) {
      const DWORD attributes = GetFileAttributesA(file_name);
      const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
      return refuse_step(folder ? "not a regular file" : "cannot be opened");
    }
    if (GetFileType(h_) != FILE_TYPE_DISK) return refuse_step("not a regular file");
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h_, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      return refuse_step("not a regular file");
    size_ = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
  }
  uint64_t size() const { return size_; }
  // The next `count` bytes, all of them.
  bool read(uint8_t *to, size_t count) {
    while (count > 0) {
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<size_t>(count, 0x10000000));
      if (!ReadFile(h_, to, want, &got, nullptr) || got == 0) return false;
      to += got;
      count -= got;
    }
    return true;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
  uint64_t size_ = 0;
};

#else

class RegularFile {
 public:
  ~RegularFile() {
    if (fd_ >= 0) close(fd_);
  }
  // Non-blocking, so that opening a FIFO does not wait for a writer; it
  // changes nothing for a regular file.
  bool open(const char *file_name) {
    fd_ = ::open(file_name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return refuse_step("cannot be opened");
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return refuse_step("not a regular file");
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
  }
  uint64_t size() const { return size_; }
  bool read(uint8_t *to, size_t count) {
    while (count > 0) {
      const ssize_t got = ::read(fd_, to, count);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // an error, or the file shrank while being read
      to += got;
      count -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

#endif

// Reads on until `out` holds the first `size` bytes of the file.
bool read_to(RegularFile &f, FileBytes &out, uint64_t size) {
  if (size <= out.size) return true;
  if (size > SIZE_MAX) return refuse_step("larger than memory can hold");
  auto *grown = static_cast<uint8_t *>(std::realloc(out.data, static_cast<size_t>(size)));
  if (grown == nullptr) return refuse_step("out of memory", "reading the file");
  out.data = grown;
  if (!f.read(out.data + out.size, static_cast<size_t>(size) - out.size)) return refuse_step("read failed");
  out.size = static_cast<size_t>(size);
  return true;
}

void clear(FileBytes &out) {
  std::free(out.data);
  out.data = nullptr;
  out.size = 0;
}

bool plan_pieces(RegularFile &f, ImageFormat format, FileBytes &out, Plan &plan) {
  const uint64_t size = f.size();
  if (size == 0) return refuse_step("empty file");
  if (!ends_itself(format)) {
    // The reader may look anywhere up to the file's end (a footer, a palette
    // after the pixels), so it sees the whole file or nothing.
    if (size > kMaxImageFileBytes) return refuse_step("larger than its format's reader reads");
    return read_to(f, out, size) && plan_image(format, Bytes{out.data, out.size}, plan);
  }
  for (uint64_t piece = std::min(size, kFirstPiece);; piece = std::min({piece * 2, size, kMaxImageFileBytes})) {
    if (!read_to(f, out, piece)) return false;
    const Bytes start{out.data, out.size};
    if (plan_image(format, start, plan)) return true;
    // Refused before the end of what was read, or with nothing more to read.
    if (!start.reached_end || piece == size || piece == kMaxImageFileBytes) return false;
  }
}

}  // namespace

FileBytes::~FileBytes() { std::free(data); }

bool read_regular_file(const char *file_name, FileBytes &out) {
  if (file_name == nullptr || out.data != nullptr) return false;
  RegularFile f;
  if (f.open(file_name) && f.size() > 0 && f.size() <= kMaxFileBytes && read_to(f, out, f.size())) return true;
  clear(out);
  return false;
}

bool read_and_plan(const char *file_name, ImageFormat format, FileBytes &out, Plan &plan, uint64_t *bytes_read) {
  if (bytes_read != nullptr) *bytes_read = 0;
  if (file_name == nullptr || out.data != nullptr) return false;
  RegularFile f;
  const bool planned = f.open(file_name) && plan_pieces(f, format, out, plan);
  if (bytes_read != nullptr) *bytes_read = out.size;
  if (!planned) clear(out);
  return planned;
}

}  // namespace ofx::texture
