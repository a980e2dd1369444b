// The utilities of ZintuFx: plain C++ that needs neither GL nor the loader.
#pragma once

#include <cstdint>

namespace zfx {

// The fixed position every byte of a ShuffleString argument is exchanged with.
inline constexpr int32_t kShufflePivot = 3;

// A rearranged copy of text in a buffer the library owns until the next call.
// Never null: a null text counts as empty, and when no buffer can be had the
// result is a static empty string.
const char *shuffle_string(const char *text) noexcept;

// Copies up to count bytes from the start of the named file into buffer; 1 if
// the file opened, else 0.
int32_t stream_file(const char *file_name, void *buffer, int32_t count) noexcept;

}  // namespace zfx
