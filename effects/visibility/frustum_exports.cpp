// Exports of the view frustum.
#include "frame/frame.h"
#include "visibility/frustum.h"

using namespace ofx;

extern "C" {

// Takes the matrices as they stand in GL at the call, so call it again after the camera or
// projection changes; the tests below use the stored planes.
void OFX_CALL GetFrustum() noexcept { visibility::get_frustum(); }
int32_t OFX_CALL PointInFrustum(float x, float y, float z) noexcept { return visibility::point_in(x, y, z); }
int32_t OFX_CALL SphereInFrustum(float x, float y, float z, float radius) noexcept {
  return visibility::sphere_in(x, y, z, radius);
}
// A centre 5 from the near plane with radius 2 gives 7; 0 means outside.
float OFX_CALL SphereDistFrustum(float x, float y, float z, float radius) noexcept {
  return visibility::sphere_dist(x, y, z, radius);
}
// size is half the edge, so 1 spans two units.
int32_t OFX_CALL CubeInFrustum(float x, float y, float z, float size) noexcept {
  return visibility::cube_in(x, y, z, size);
}
int32_t OFX_CALL SphereFrustumState(float x, float y, float z, float radius) noexcept {
  return visibility::sphere_state(x, y, z, radius);
}
int32_t OFX_CALL CubeFrustumState(float x, float y, float z, float size) noexcept {
  return visibility::cube_state(x, y, z, size);
}

}  // extern "C"
