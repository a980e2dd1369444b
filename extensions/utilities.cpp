// Small utilities that need neither GL nor the loader.
#include "ZintuFx.h"

extern "C" int32_t ZFX_CALL speed() noexcept { return 53; }
