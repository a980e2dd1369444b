// Platform-neutral part of the recorder: the record itself.
#include "recorder.h"

#include <algorithm>
#include <cstring>

namespace rec {
namespace {
// Gates recording only: Rec asks active() before it appends, while the hooks forward to the real
// function either way.
bool recording = false;
Calls record;
}  // namespace

// Can be called repeatedly: installing the hooks does nothing on Linux and returns early on
// Windows once a library has been patched. Calls that were not taken since the last start are
// dropped.
void start() {
  detail::install_hooks();
  record.clear();
  recording = true;
}
void stop() { recording = false; }
bool active() { return recording; }

Calls take() {
  recording = false;
  Calls out;
  // Swapping with the empty local also empties the record, so a second take() without new calls
  // returns an empty list.
  out.swap(record);
  return out;
}

// Keeps the order and the repeats of the matching calls, and leaves the record itself untouched.
Calls only(const Calls &calls, std::initializer_list<const char *> names) {
  Calls out;
  for (const auto &c : calls) {
    // The name is everything before the first parenthesis and must match in full: "glVertex3f(1,
    // 2, 3)" is found by "glVertex3f" but not by "glVertex".
    const std::string name = c.substr(0, c.find('('));
    if (std::any_of(names.begin(), names.end(), [&](const char *n) { return name == n; })) out.push_back(c);
  }
  return out;
}

// Does not look at the recording flag; Rec has checked it before calling.
void detail::append(std::string call) { record.push_back(std::move(call)); }

}  // namespace rec
