// What Texture_InitSystem starts for the whole library, below every
// subsystem: the image library and the scratch point that the feedback
// product writes into.
#pragma once

#include "frame/vec3.h"

namespace ofx {

// The Vec3 that start_system allocated last, or null before it ran.
Vec3 *scratch_point();

// Starts FreeImage and allocates a new scratch point, which it returns (null
// when allocation fails; the previous scratch point then stays current).
Vec3 *start_system();

}  // namespace ofx
