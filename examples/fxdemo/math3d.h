// The little vector and matrix arithmetic the demo host does for itself:
// camera matrices (loaded into GL, which the libraries then read back) and
// mesh geometry. Column-major 4 x 4 matrices, as GL stores them.
#pragma once

#include <cmath>

struct V3 {
  float x, y, z;
};

inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 normalize(V3 a) {
  float l = length(a);
  return l > 0 ? a * (1.0f / l) : a;
}

struct M4 {
  float m[16];
};

// The view matrix of a camera at eye looking at target, y up (gluLookAt's).
inline M4 look_at(V3 eye, V3 target, V3 up) {
  V3 f = normalize(target - eye), s = normalize(cross(f, up)), u = cross(s, f);
  return {{s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, -dot(s, eye), -dot(u, eye), dot(f, eye), 1}};
}

constexpr float kPi = 3.14159265358979f;
