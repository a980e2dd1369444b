// streamFile: the first bytes of a file copied into host memory.
#include <cstdio>

#include "utilities.h"

namespace zfx {

int32_t stream_file(const char *file_name, void *buffer, int32_t count) noexcept {
  if (file_name == nullptr || (buffer == nullptr && count > 0)) return 0;
  // Binary mode: line ends arrive as they are stored.
  std::FILE *file = std::fopen(file_name, "rb");
  if (file == nullptr) return 0;
  // One request; a short file simply yields fewer bytes and the rest of the
  // buffer stays as it was. A count below 1 reads nothing.
  if (count > 0) {
    [[maybe_unused]] const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(count), file);
  }
  std::fclose(file);
  return 1;
}

}  // namespace zfx
