// Exports of feedback projection and the 3 x 3 product into the scratch point.
#include "draw/draw.h"
#include "frame/frame.h"
#include "frame/system.h"

using namespace ofx;

extern "C" {

int32_t OFX_CALL tForm_Begin(int32_t size, int32_t) noexcept { return draw::feedback_begin(size); }
int32_t OFX_CALL tForm_End() noexcept { return draw::feedback_end(); }
float OFX_CALL tForm_X(int32_t index) noexcept { return draw::feedback_value(index, 1); }
float OFX_CALL tForm_Y(int32_t index) noexcept { return draw::feedback_value(index, 2); }
float OFX_CALL tForm_Z(int32_t index) noexcept { return draw::feedback_value(index, 3); }
void OFX_CALL tForm_Free() noexcept { draw::feedback_free(); }

// The matrix is nine floats stored column by column. Each component is one
// double sum in the order written, rounded once; all three are formed before
// any is stored, so the vector may be the scratch point itself.
ofx_handle OFX_CALL tForm_PointI(ofx_handle vector, ofx_handle matrix) noexcept {
  Vec3 *out = scratch_point();
  if (out == nullptr) return vector;  // Texture_InitSystem has not run
  const float *v = from_handle<const float>(vector);
  const float *m = from_handle<const float>(matrix);
  const double x = v[0], y = v[1], z = v[2];
  const Vec3 p{static_cast<float>((m[0] * x + m[3] * y) + m[6] * z),
               static_cast<float>((m[1] * x + m[4] * y) + m[7] * z),
               static_cast<float>((m[2] * x + m[5] * y) + m[8] * z)};
  *out = p;
  return vector;
}

void OFX_CALL tForm_Point(int32_t, int32_t, int32_t, int32_t, int32_t) noexcept {}

}  // extern "C"
