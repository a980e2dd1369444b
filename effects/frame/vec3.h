// The three-float vector that textures, valves, entities and the scratch
// point share. Its operations are in frame/vec3_ops.h.
#pragma once

namespace ofx {

struct Vec3 {
  float x, y, z;
};

}  // namespace ofx
