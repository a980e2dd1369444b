// Exports of the utilities; they need neither GL nor the loader.
#include "ZintuFx.h"
#include "utilities.h"

extern "C" {

int32_t ZFX_CALL speed() noexcept { return 53; }

const char *ZFX_CALL ShuffleString(const char *text) noexcept { return zfx::shuffle_string(text); }

int32_t ZFX_CALL streamFile(const char *fileName, intptr_t buffer, int32_t count) noexcept {
  return zfx::stream_file(fileName, reinterpret_cast<void *>(buffer), count);
}

}  // extern "C"
