// The six planes of the view frustum, taken from GL's matrices by
// get_frustum, and the point, sphere and cube tests against them.
#pragma once

#include <cstdint>

namespace ofx::visibility {

struct Plane {
  float a, b, c, d;  // (a, b, c) unit length after get_frustum; inside is positive
};

// Right, left, bottom, top, far, near: the order every test visits them in.
inline constexpr int kPlanes = 6;
extern constinit Plane frustum_planes[kPlanes];

void get_frustum();

int32_t point_in(float x, float y, float z);
int32_t sphere_in(float x, float y, float z, float radius);
float sphere_dist(float x, float y, float z, float radius);
int32_t cube_in(float x, float y, float z, float size);
int32_t sphere_state(float x, float y, float z, float radius);
int32_t cube_state(float x, float y, float z, float size);

}  // namespace ofx::visibility
