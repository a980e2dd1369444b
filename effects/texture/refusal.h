// Why the last image load on this thread gave no texture. The readers and
// the loader name the rule that refused a file as they refuse it, so that a
// host who asks (ORVANE_LOG) can be told; nothing is formatted or written
// until a load has failed.
#pragma once

#include <cstdint>

namespace ofx::texture {

struct Refusal {
  // The loader's step that refused ("not a regular file", "PNG reader"),
  // and within a reader the rule and the byte offset it looked at.
  const char *step = nullptr;
  // The format's name, which a reader's step ("PNG reader") is given by.
  const char *format = nullptr;
  const char *rule = nullptr;
  uint64_t offset = 0;
  bool has_offset = false;
  // Numbers a step puts into words (the budget's sizes), when it has any.
  char detail[112] = {};
};

inline thread_local Refusal last_refusal;

// The step of a verdict of the reader of `format`.
inline constexpr const char kReaderStep[] = "reader";

// Forgets the previous load's reason.
inline void clear_refusal() {
  last_refusal.step = nullptr;
  last_refusal.rule = nullptr;
  last_refusal.has_offset = false;
  last_refusal.detail[0] = 0;
}

// Names `rule`, broken at byte `offset` of the file, and returns false, so
// that a reader refuses with `return refuse("IHDR length", 8);`.
inline bool refuse(const char *rule, uint64_t offset) {
  last_refusal.rule = rule;
  last_refusal.offset = offset;
  last_refusal.has_offset = true;
  return false;
}

// Names a loader step without a byte offset, and returns false.
inline bool refuse_step(const char *step, const char *rule = nullptr) {
  clear_refusal();
  last_refusal.step = step;
  last_refusal.rule = rule;
  return false;
}

// The line `Texture_Load` logs for a refused `file_name`, as
// `orvanefx: Texture_Load("<file>"): <step>: <rule> at byte <offset>`
// (the file name's control characters, quotes and backslashes escaped; a
// step without a rule or offset ends there). Ends with a newline.
void format_refusal(const char *file_name, const Refusal &why, char *out, unsigned size);

// Writes that line where ORVANE_LOG says ("stderr", or a file path opened
// to append), when it is set; nothing otherwise. The variable is read on
// each call, so a host may set it at run time.
void log_refusal(const char *file_name);

}  // namespace ofx::texture
