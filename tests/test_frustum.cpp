// The view frustum: planes taken from GL's matrices, and the point, sphere and
// cube tests against them, on the identity view and on a real camera.
#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>
#include <functional>

#include "fx.h"
#include "gl_context.h"
#include "recorder.h"

using fxtest::GLTest;
using rec::call;

namespace {

struct Probe {
  const char *what;
  std::function<double()> run;
  double expected;
};

void check(const Probe *begin, const Probe *end) {
  for (const Probe *p = begin; p != end; ++p) EXPECT_EQ(p->run(), p->expected) << p->what;
}
template <size_t N>
void check(const Probe (&probes)[N]) {
  check(probes, probes + N);
}

void identity_view() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace

// Before the first GetFrustum every plane is zero: every distance is 0.
TEST(Frustum, AllPlanesZeroBeforeTheFirstGetFrustum) {
  const Probe probes[] = {
      {"point", [] { return fx::PointInFrustum(0, 0, 0); }, 0},
      {"cube", [] { return fx::CubeInFrustum(0, 0, 0, 1); }, 0},
      {"cube state", [] { return fx::CubeFrustumState(0, 0, 0, 1); }, 0},
      {"sphere", [] { return fx::SphereInFrustum(5, 5, 5, 0.5f); }, 1},
      {"sphere distance is the radius", [] { return fx::SphereDistFrustum(5, 5, 5, 0.5f); }, 0.5},
      {"sphere state", [] { return fx::SphereFrustumState(5, 5, 5, 0.5f); }, 1},
      {"sphere of radius 0", [] { return fx::SphereInFrustum(0, 0, 0, 0); }, 0},
  };
  check(probes);
}

TEST_F(GLTest, GetFrustumReadsBothMatricesAndNothingElse) {
  identity_view();
  rec::start();
  fx::GetFrustum();
  EXPECT_EQ(rec::take(), rec::calls({call("glGetFloatv", GL_PROJECTION_MATRIX, rec::ptr),
                                     call("glGetFloatv", GL_MODELVIEW_MATRIX, rec::ptr)}));
  rec::start();
  fx::PointInFrustum(0, 0, 0);
  fx::SphereInFrustum(0, 0, 0, 1);
  fx::SphereDistFrustum(0, 0, 0, 1);
  fx::CubeInFrustum(0, 0, 0, 1);
  fx::SphereFrustumState(0, 0, 0, 1);
  fx::CubeFrustumState(0, 0, 0, 1);
  EXPECT_EQ(rec::take(), rec::calls({}));
}

TEST_F(GLTest, IdentityViewIsTheUnitCube) {
  identity_view();
  fx::GetFrustum();
  // Each plane lies at distance 1 from the origin along its axis: a point on
  // it is outside, one just inside is in.
  const float in = 0.999f;
  const Probe planes[] = {
      {"right", [] { return fx::PointInFrustum(1, 0, 0); }, 0},
      {"left", [] { return fx::PointInFrustum(-1, 0, 0); }, 0},
      {"bottom", [] { return fx::PointInFrustum(0, -1, 0); }, 0},
      {"top", [] { return fx::PointInFrustum(0, 1, 0); }, 0},
      {"far", [] { return fx::PointInFrustum(0, 0, 1); }, 0},
      {"near", [] { return fx::PointInFrustum(0, 0, -1); }, 0},
      {"inside right", [=] { return fx::PointInFrustum(in, 0, 0); }, 1},
      {"inside left", [=] { return fx::PointInFrustum(-in, 0, 0); }, 1},
      {"inside bottom", [=] { return fx::PointInFrustum(0, -in, 0); }, 1},
      {"inside top", [=] { return fx::PointInFrustum(0, in, 0); }, 1},
      {"inside far", [=] { return fx::PointInFrustum(0, 0, in); }, 1},
      {"inside near", [=] { return fx::PointInFrustum(0, 0, -in); }, 1},
      // The near plane (0, 0, 1, 1): its distance is z + 1.
      {"near distance", [] { return fx::SphereDistFrustum(0, 0, 0.25f, 0); }, 1.25},
  };
  check(planes);

  const Probe table[] = {
      {"PointInFrustum(0, 0, 0)", [] { return fx::PointInFrustum(0, 0, 0); }, 1},
      {"SphereInFrustum touching from outside", [] { return fx::SphereInFrustum(2, 0, 0, 1); }, 0},
      {"SphereInFrustum(1.5, 0, 0, 1)", [] { return fx::SphereInFrustum(1.5f, 0, 0, 1); }, 1},
      {"SphereDistFrustum(0, 0, 0, 0.5)", [] { return fx::SphereDistFrustum(0, 0, 0, 0.5f); }, 1.5},
      {"SphereDistFrustum outside", [] { return fx::SphereDistFrustum(3, 0, 0, 1); }, 0.0},
      {"SphereFrustumState inside", [] { return fx::SphereFrustumState(0, 0, 0, 0.5f); }, 2},
      {"SphereFrustumState touching all six from inside", [] { return fx::SphereFrustumState(0, 0, 0, 1); }, 1},
      {"SphereFrustumState outside", [] { return fx::SphereFrustumState(3, 0, 0, 1); }, 0},
      {"CubeFrustumState inside", [] { return fx::CubeFrustumState(0, 0, 0, 0.5f); }, 2},
      {"CubeFrustumState corners on every plane", [] { return fx::CubeFrustumState(0, 0, 0, 1); }, 1},
      {"CubeInFrustum outside", [] { return fx::CubeInFrustum(3, 0, 0, 1); }, 0},
      {"CubeFrustumState outside", [] { return fx::CubeFrustumState(3, 0, 0, 1); }, 0},
      {"CubeInFrustum straddling", [] { return fx::CubeInFrustum(1.5f, 0, 0, 1); }, 1},
      {"CubeInFrustum touching from outside", [] { return fx::CubeInFrustum(2, 0, 0, 1); }, 0},
      // Outside near an edge but not wholly beyond one plane: still intersecting.
      {"sphere off the corner", [] { return fx::SphereFrustumState(1.6f, 1.6f, 0, 0.8f); }, 1},
  };
  check(table);
}

TEST_F(GLTest, CameraFromGluPerspectiveAndLookAt) {
  // 90 degrees wide, square, near 1 and far 100, eye at z = 10 looking at the
  // origin: at the origin the view reaches 10 to each side, the near plane is
  // z = 9, the far plane z = -90. The side planes are 45 degrees off the view
  // axis, so a sphere at (x, 0, 0) is sqrt(1/2) * (10 - x) inside the right one.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(90.0, 1.0, 1.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
  fx::GetFrustum();
  // The planes stay until the next GetFrustum.
  glLoadIdentity();

  const Probe probes[] = {
      {"origin", [] { return fx::PointInFrustum(0, 0, 0); }, 1},
      {"behind the eye", [] { return fx::PointInFrustum(0, 0, 11); }, 0},
      {"between eye and near plane", [] { return fx::PointInFrustum(0, 0, 9.5f); }, 0},
      {"just past the near plane", [] { return fx::PointInFrustum(0, 0, 8.9f); }, 1},
      {"just before the far plane", [] { return fx::PointInFrustum(0, 0, -89.9f); }, 1},
      {"past the far plane", [] { return fx::PointInFrustum(0, 0, -90.1f); }, 0},
      {"inside on the right", [] { return fx::PointInFrustum(9.9f, 0, 0); }, 1},
      {"outside on the right", [] { return fx::PointInFrustum(10.1f, 0, 0); }, 0},
      {"outside at the top", [] { return fx::PointInFrustum(0, 10.1f, 0); }, 0},
      {"sphere deep inside", [] { return fx::SphereFrustumState(0, 0, 0, 2); }, 2},
      {"sphere straddling the right plane", [] { return fx::SphereFrustumState(10, 0, 0, 1); }, 1},
      {"sphere beyond the right plane", [] { return fx::SphereInFrustum(12, 0, 0, 1); }, 0},
      {"sphere straddling the near plane", [] { return fx::SphereFrustumState(0, 0, 9, 0.5f); }, 1},
      {"sphere behind the eye", [] { return fx::SphereFrustumState(0, 0, 12, 1); }, 0},
      {"near-plane distance", [] { return std::round(fx::SphereDistFrustum(0, 0, 0, 1) * 1e4) / 1e4; }, 10},
      {"cube inside", [] { return fx::CubeFrustumState(0, 0, -20, 3); }, 2},
      {"cube straddling the far plane", [] { return fx::CubeFrustumState(0, 0, -90, 3); }, 1},
      {"cube beyond the far plane", [] { return fx::CubeInFrustum(0, 0, -100, 3); }, 0},
  };
  check(probes);
  // Sphere at (x, 0, 0): its distance from the right plane is (10 - x) / sqrt(2).
  EXPECT_EQ(fx::SphereInFrustum(10 + 1.5f * std::sqrt(2.0f), 0, 0, 1.49f), 0);
  EXPECT_EQ(fx::SphereInFrustum(10 + 1.5f * std::sqrt(2.0f), 0, 0, 1.51f), 1);
}

// The near plane's d, read as the origin's distance from it, for matrices
// where rounding in float would give another float: the combined matrix is
// rounded once per element, and the squared length once before the root.
TEST_F(GLTest, PlanesRoundOnlyWhereTheyAreStored) {
  struct Case {
    const char *what;
    GLfloat projection[16], modelview[16];
    float expected, rounding_each_step;
  };
  const Case cases[] = {
      // Perspective with near 3 and far 83, the eye 7 from the origin: the
      // origin lies 4 behind the near plane. The combined matrix decides:
      // its element -7 x -1.075 + -6.225 (1.3) is two ulps off when the
      // product is rounded before the sum.
      {"a product with a sum in the combined matrix",
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.075f, -1, 0, 0, -6.225f, 0},
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -7, 1},
       4.0f,
       0x1.000002p+2f},
      // Identity projection, so the combined matrix is the modelview exactly;
      // the near plane is (1.823, 0.6, 0.627, 0.75) before normalising, and
      // its length decides.
      {"the squared length of the normal",
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
       {1, 0, 1.823f, 0, 0, 1, 0.6f, 0, 0, 0, 0.627f, 0, 0, 0, -0.25f, 1},
       0x1.7c61bcp-2f,
       0x1.7c61cp-2f},
  };
  for (const Case &c : cases) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(c.projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(c.modelview);
    fx::GetFrustum();
    const float d = fx::SphereDistFrustum(0, 0, 0, 0);
    EXPECT_EQ(d, c.expected) << c.what << (d == c.rounding_each_step ? ": rounded at every step" : "");
  }
}
