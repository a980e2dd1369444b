// The operations of Vec3. dot, cross, divide and normalize are inline because
// tangent generation runs them once per vertex; the rotations are not on any
// hot path. Every operation rounds each step to float, as written: the library
// is compiled without fused multiply-add and, on 32-bit x86, with SSE2
// arithmetic (effects/CMakeLists.txt).
#pragma once

#include <cmath>

#include "frame/vec3.h"

namespace ofx {

// Returns v, scaled by the float reciprocal of s (not divided component-wise:
// one reciprocal, three products).
inline Vec3 &divide(Vec3 &v, float s) {
  const float q = 1.0f / s;
  v.x *= q;
  v.y *= q;
  v.z *= q;
  return v;
}

inline float dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec3 cross(const Vec3 &a, const Vec3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The IEEE float square root (one sqrtss on x86).
inline float sqrt_float(float x) { return std::sqrt(x); }

// No guard for a zero vector: it comes out not-a-number.
inline Vec3 &normalize(Vec3 &v) {
  const float len = sqrt_float(v.x * v.x + v.y * v.y + v.z * v.z);
  return divide(v, len);
}

// Counter-clockwise by a radians as seen from the positive end of the axis.
// rotate_axis expects a unit axis.
Vec3 &rotateX(Vec3 &v, float a);
Vec3 &rotateY(Vec3 &v, float a);
Vec3 &rotateZ(Vec3 &v, float a);
Vec3 &rotateAxis(Vec3 &v, float a, const Vec3 &k);

}  // namespace ofx
