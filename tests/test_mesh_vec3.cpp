// The Vec3 operations, internal to the library: this test compiles their
// source in (see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "mesh/vec3_ops.h"

using ofx::Vec3;

namespace {

// The tolerance is absolute, inclusive and applied to each component separately. A NaN component
// makes its comparison false, so a NaN result never counts as near.
bool near(const Vec3 &a, const Vec3 &b, float tol) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

}  // namespace

TEST(MeshVec3, Operations) {
  const float pi = 3.14159265358979f;
  // Each component of the unit vector along (1,1,1), used as the axis of the third-of-a-turn case.
  const float r3 = 1.0f / std::sqrt(3.0f);
  struct Case {
    const char *what;
    // Each lambda's deduced return type is a plain Vec3, so the reference an operation returns to
    // its local v is copied out before v goes away.
    std::function<Vec3()> run;
    Vec3 expected;
    float tol;  // 0: exact
  };
  const Case cases[] = {
      {"cross",
       [] {
         return ofx::cross({1, 2, 3}, {4, 5, 6});
       },
       {-3, 6, -3},
       0},
      {"dot",
       [] {
         return Vec3{ofx::dot({1, 2, 3}, {4, 5, 6}), 0, 0};
       },
       {32, 0, 0},
       0},
      {"normalize rounds each step",
       [] {
         // The length is sqrt(9 + 16 + 144) = 13. The expected values multiply by the rounded
         // reciprocal, as 3/13 divided directly could round differently and this row is compared
         // exactly.
         Vec3 v{3, 4, 12};
         return ofx::normalize(v);
       },
       {3.0f * (1.0f / 13.0f), 4.0f * (1.0f / 13.0f), 12.0f * (1.0f / 13.0f)},
       0},
      {"divide multiplies by the float reciprocal",
       [] {
         // The 10 tells the two methods apart: in floats 10 * (1/3) rounds one step above 10/3, so
         // a direct division would fail this row.
         Vec3 v{1, 3, 10};
         return ofx::divide(v, 3);
       },
       {1.0f * (1.0f / 3.0f), 3.0f * (1.0f / 3.0f), 10.0f * (1.0f / 3.0f)},
       0},
      {"rotateZ quarter turn",
       [=] {
         // A positive angle takes +x to +y; the next two rows continue the cycle, +y to +z about x
         // and +z to +x about y. The float pi / 2 is not exact, so the cosine is about -4e-8
         // rather than 0, hence the tolerance.
         Vec3 v{1, 0, 0};
         return ofx::rotateZ(v, pi / 2);
       },
       {0, 1, 0},
       1e-7f},
      {"rotateX quarter turn",
       [=] {
         Vec3 v{0, 1, 0};
         return ofx::rotateX(v, pi / 2);
       },
       {0, 0, 1},
       1e-7f},
      {"rotateY quarter turn",
       [=] {
         Vec3 v{0, 0, 1};
         return ofx::rotateY(v, pi / 2);
       },
       {1, 0, 0},
       1e-7f},
      {"rotateX leaves x",
       [=] {
         // A half turn negates the two components across the axis. Operands this large scale up
         // the error in the sine of the float pi, so the tolerance is wider than for the unit
         // vectors.
         Vec3 v{5, 1, 2};
         return ofx::rotateX(v, pi);
       },
       {5, -1, -2},
       1e-6f},
      {"rotateY leaves y",
       [=] {
         Vec3 v{1, 5, 2};
         return ofx::rotateY(v, pi);
       },
       {-1, 5, -2},
       1e-6f},
      {"rotateZ leaves z",
       [=] {
         Vec3 v{1, 2, 5};
         return ofx::rotateZ(v, pi);
       },
       {-1, -2, 5},
       1e-6f},
      {"rotateAxis about (1,1,1) by a third of a turn",
       [=] {
         // A third of a turn about the diagonal permutes the axes, x to y to z to x.
         Vec3 v{1, 0, 0};
         return ofx::rotateAxis(v, 2 * pi / 3, {r3, r3, r3});
       },
       {0, 1, 0},
       1e-6f},
      {"rotateAxis about z is rotateZ",
       [=] {
         Vec3 v{0.3f, 0.7f, 2};
         return ofx::rotateAxis(v, 0.4f, {0, 0, 1});
       },
       {0.3f * float(std::cos(0.4f)) - 0.7f * float(std::sin(0.4f)),
        0.3f * float(std::sin(0.4f)) + 0.7f * float(std::cos(0.4f)), 2},
       1e-7f},
      // An angle where sine and cosine are neither 0 nor 1, every component
      // non-zero: each term of the rotation table shows.
      {"rotateX by 0.4",
       [] {
         Vec3 v{0.5f, 0.3f, 0.7f};
         return ofx::rotateX(v, 0.4f);
       },
       {0.5f, 0.3f * float(std::cos(0.4f)) - 0.7f * float(std::sin(0.4f)),
        0.3f * float(std::sin(0.4f)) + 0.7f * float(std::cos(0.4f))},
       1e-7f},
      {"rotateY by 0.4",
       [] {
         Vec3 v{0.5f, 0.3f, 0.7f};
         return ofx::rotateY(v, 0.4f);
       },
       {0.5f * float(std::cos(0.4f)) + 0.7f * float(std::sin(0.4f)), 0.3f,
        0.7f * float(std::cos(0.4f)) - 0.5f * float(std::sin(0.4f))},
       1e-7f},
      {"rotateZ by 0.4",
       [] {
         Vec3 v{0.5f, 0.3f, 0.7f};
         return ofx::rotateZ(v, 0.4f);
       },
       {0.5f * float(std::cos(0.4f)) - 0.3f * float(std::sin(0.4f)),
        0.5f * float(std::sin(0.4f)) + 0.3f * float(std::cos(0.4f)), 0.7f},
       1e-7f},
  };
  for (const auto &c : cases) {
    const Vec3 got = c.run();
    // Exact rows use ==, so 0 and -0 count as equal while NaN fails.
    if (c.tol == 0) {
      EXPECT_TRUE(got.x == c.expected.x && got.y == c.expected.y && got.z == c.expected.z) << c.what;
    } else {
      EXPECT_TRUE(near(got, c.expected, c.tol)) << c.what << ": " << got.x << " " << got.y << " " << got.z;
    }
  }
}

// rotateAxis about a slanted unit axis against Rodrigues' formula,
// v cos a + (k x v) sin a + k (k . v)(1 - cos a), taken in double.
TEST(MeshVec3, RotateAxisAboutASlantedAxisIsRodrigues) {
  const Vec3 k{2.0f / 7, 3.0f / 7, 6.0f / 7};  // 4 + 9 + 36 = 49
  // One angle has positive sine and cosine, the other negative sine and cosine, so a wrong sign in
  // either term shows.
  for (const float a : {0.9f, -2.3f}) {
    const double vx = 0.5, vy = -0.3, vz = 0.7;
    // The float angle is widened, not retyped as a double literal, so the formula uses the very
    // angle passed to rotateAxis; k is widened likewise below.
    const double c = std::cos(static_cast<double>(a)), s = std::sin(static_cast<double>(a));
    const double kx = k.x, ky = k.y, kz = k.z, kv = kx * vx + ky * vy + kz * vz;
    const double ex = vx * c + (ky * vz - kz * vy) * s + kx * kv * (1 - c);
    const double ey = vy * c + (kz * vx - kx * vz) * s + ky * kv * (1 - c);
    const double ez = vz * c + (kx * vy - ky * vx) * s + kz * kv * (1 - c);
    Vec3 v{0.5f, -0.3f, 0.7f};
    ofx::rotateAxis(v, a, k);
    EXPECT_NEAR(v.x, ex, 1e-6) << a;
    EXPECT_NEAR(v.y, ey, 1e-6) << a;
    EXPECT_NEAR(v.z, ez, 1e-6) << a;
  }
}

TEST(MeshVec3, OperationsReturnTheirChangedOperandAndNaNPassesThrough) {
  // The length is 0, its reciprocal infinity, and 0 times infinity is NaN in every component.
  Vec3 v{0, 0, 0};
  EXPECT_EQ(&ofx::normalize(v), &v);
  EXPECT_TRUE(std::isnan(v.x) && std::isnan(v.y) && std::isnan(v.z));
  // w changes from call to call; only the returned address is checked, so its values do not
  // matter.
  Vec3 w{1, 2, 3};
  EXPECT_EQ(&ofx::rotateX(w, 1), &w);
  EXPECT_EQ(&ofx::rotateY(w, 1), &w);
  EXPECT_EQ(&ofx::rotateZ(w, 1), &w);
  EXPECT_EQ(&ofx::rotateAxis(w, 1, {1, 0, 0}), &w);
  EXPECT_EQ(&ofx::divide(w, 2), &w);
}
