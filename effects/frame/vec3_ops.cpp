// Vec3 rotations. Sine and cosine are taken in double and rounded to float
// once; every new component is formed from the old ones before any is stored.
#include "frame/vec3_ops.h"

#include <cmath>

namespace ofx {
namespace {

struct SinCos {
  float s, c;
};

SinCos sincos_of(float a) {
  return {static_cast<float>(std::sin(static_cast<double>(a))), static_cast<float>(std::cos(static_cast<double>(a)))};
}

}  // namespace

Vec3 &rotateX(Vec3 &v, float a) {
  const auto [s, c] = sincos_of(a);
  const float y = v.y * c - v.z * s;
  const float z = v.y * s + v.z * c;
  v.y = y;
  v.z = z;
  return v;
}

Vec3 &rotateY(Vec3 &v, float a) {
  const auto [s, c] = sincos_of(a);
  const float x = v.x * c + v.z * s;
  const float z = v.z * c - v.x * s;
  v.x = x;
  v.z = z;
  return v;
}

Vec3 &rotateZ(Vec3 &v, float a) {
  const auto [s, c] = sincos_of(a);
  const float x = v.x * c - v.y * s;
  const float y = v.x * s + v.y * c;
  v.x = x;
  v.y = y;
  return v;
}

Vec3 &rotateAxis(Vec3 &v, float a, const Vec3 &k) {
  const auto [s, c] = sincos_of(a);
  const float t = 1.0f - c;
  const float x = (t * k.x * k.x + c) * v.x + (t * k.x * k.y - s * k.z) * v.y + (t * k.x * k.z + s * k.y) * v.z;
  const float y = (t * k.x * k.y + s * k.z) * v.x + (t * k.y * k.y + c) * v.y + (t * k.y * k.z - s * k.x) * v.z;
  const float z = (t * k.x * k.z - s * k.y) * v.x + (t * k.y * k.z + s * k.x) * v.y + (t * k.z * k.z + c) * v.z;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

}  // namespace ofx
