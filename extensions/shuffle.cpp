// ShuffleString: a byte shuffle of a string around a fixed pivot position.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "utilities.h"

namespace zfx {
namespace {

// The last result, owned by the library until the next call.
constinit char *shuffle_buffer = nullptr;

// Exchanges every byte, first to last, with the byte at the pivot. A string of
// exactly pivot bytes exchanges with its terminating zero, which the copy
// holds; a shorter one has no byte at the pivot and comes back unchanged.
// The byte at the pivot is held in a register between exchanges (the exchange
// at the pivot itself changes nothing), which keeps the loop off memory.
void shuffle(char *bytes, std::size_t length) noexcept {
  constexpr auto pivot = static_cast<std::size_t>(kShufflePivot);
  if (length < pivot) return;
  char held = bytes[pivot];
  for (std::size_t i = 0; i < pivot; ++i) std::swap(bytes[i], held);
  for (std::size_t i = pivot + 1; i < length; ++i) std::swap(bytes[i], held);
  bytes[pivot] = held;
}

}  // namespace

const char *shuffle_string(const char *text) noexcept {
  if (text == nullptr) text = "";
  const std::size_t length = std::strlen(text);
  // Copy before releasing the previous result, so the host may pass it back.
  auto *copy = static_cast<char *>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  std::free(shuffle_buffer);
  shuffle_buffer = copy;
  if (copy == nullptr) return "";
  shuffle(copy, length);
  return copy;
}

}  // namespace zfx
