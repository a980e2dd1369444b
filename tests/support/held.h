// The host holds the only references to the records it makes, which live
// until the process ends. Tests keep their handles in this table so that the
// records stay reachable for the leak checker, as a host's own variables would.
#pragma once

#include <cstdint>

namespace fxtest {

inline intptr_t held_handles[4096];
inline int held_count = 0;

inline intptr_t held(intptr_t h) {
  if (held_count < 4096) held_handles[held_count++] = h;
  return h;
}

}  // namespace fxtest
