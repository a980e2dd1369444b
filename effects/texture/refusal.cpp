// The refusal log: one line a failed load, written only when ORVANE_LOG asks.
#include "texture/refusal.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>

#  include <string>
#else
#  include <fcntl.h>
#  include <unistd.h>
#endif

namespace ofx::texture {
namespace {

// Appends to a line that is cut, never overrun, at its size.
struct Line {
  char *out;
  unsigned size;
  unsigned used = 0;

  void put(char c) {
    if (used + 1 < size) out[used++] = c;
    out[used] = 0;
  }
  void put(const char *s) {
    while (*s != 0) put(*s++);
  }
  // A name from the host may hold anything: a newline in it must not start
  // a line of its own.
  void put_escaped(const char *s) {
    for (; *s != 0; ++s) {
      const auto c = static_cast<unsigned char>(*s);
      if (c == '"' || c == '\\') {
        put('\\');
        put(*s);
      } else if (c < 0x20 || c == 0x7f) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        put(hex);
      } else {
        put(*s);
      }
    }
  }
};

#ifdef _WIN32

// The host's C library may not be ours: its environment and its stderr are
// reached through the system's.
bool read_variable(char *value, DWORD size) {
  const DWORD n = GetEnvironmentVariableA("ORVANE_LOG", value, size);
  return n > 0 && n < size;
}

// A path that is valid UTF-8 beyond ASCII names the file by its UTF-8 name,
// as the loader takes file names; others are in the ANSI code page.
HANDLE open_append(const char *path) {
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  bool ascii = true;
  for (const char *c = path; *c != 0; ++c) ascii = ascii && static_cast<unsigned char>(*c) < 0x80;
  const int n = ascii ? 0 : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (n > 0) {
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), n) == n)
      return CreateFileW(wide.c_str(), FILE_APPEND_DATA, kShare, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  return CreateFileA(path, FILE_APPEND_DATA, kShare, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One write a line: appends from several threads do not interleave.
void write_line(const char *where, const char *line, size_t size) {
  DWORD wrote = 0;
  if (std::strcmp(where, "stderr") == 0) {
    const HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) WriteFile(h, line, static_cast<DWORD>(size), &wrote, nullptr);
    return;
  }
  const HANDLE h = open_append(where);
  if (h == INVALID_HANDLE_VALUE) return;
  WriteFile(h, line, static_cast<DWORD>(size), &wrote, nullptr);
  CloseHandle(h);
}

#else

bool read_variable(char *value, size_t size) {
  const char *v = std::getenv("ORVANE_LOG");
  if (v == nullptr || *v == 0 || std::strlen(v) >= size) return false;
  std::memcpy(value, v, std::strlen(v) + 1);
  return true;
}

// One write a line, appended (O_APPEND), so lines from threads do not
// interleave.
void write_line(const char *where, const char *line, size_t size) {
  if (std::strcmp(where, "stderr") == 0) {
    const ssize_t wrote = ::write(2, line, size);
    static_cast<void>(wrote);
    return;
  }
  const int fd = ::open(where, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return;
  const ssize_t wrote = ::write(fd, line, size);
  static_cast<void>(wrote);
  ::close(fd);
}

#endif

}  // namespace

void format_refusal(const char *file_name, const Refusal &why, char *out, unsigned size) {
  if (size < 2) {
    if (size == 1) out[0] = 0;
    return;
  }
  Line line{out, size};
  line.put("orvanefx: Texture_Load(\"");
  line.put_escaped(file_name != nullptr ? file_name : "");
  line.put("\"): ");
  if (why.step == kReaderStep) {
    line.put(why.format != nullptr ? why.format : "format");
    line.put(" reader");
  } else {
    line.put(why.step != nullptr ? why.step : "refused");
  }
  if (why.detail[0] != 0) {
    line.put(": ");
    line.put(why.detail);
  }
  if (why.rule != nullptr) {
    line.put(": ");
    line.put(why.rule);
  }
  if (why.has_offset) {
    char at[40];
    std::snprintf(at, sizeof at, " at byte %" PRIu64, why.offset);
    line.put(at);
  }
  // The newline survives a cut.
  if (line.used + 1 >= size) line.used = size - 2;
  out[line.used++] = '\n';
  out[line.used] = 0;
}

void log_refusal(const char *file_name) {
  char where[4096];
  if (!read_variable(where, sizeof where)) return;
  char line[4608];
  format_refusal(file_name, last_refusal, line, sizeof line);
  write_line(where, line, std::strlen(line));
}

}  // namespace ofx::texture
