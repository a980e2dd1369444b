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
      // A distance of exactly -radius is outside for every sphere test.
      {"SphereDistFrustum touching from outside", [] { return fx::SphereDistFrustum(2, 0, 0, 1); }, 0.0},
      {"SphereFrustumState touching from outside", [] { return fx::SphereFrustumState(2, 0, 0, 1); }, 0},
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

namespace {

// The six planes of C = P x M by the rows of C (w - x, w + x, w + y, w - y,
// w - z, w + z), normalised, in double: an independent statement of what
// GetFrustum keeps, for a camera where no two rows or components coincide.
struct RefPlanes {
  double p[6][4];
  double dist(int k, double x, double y, double z) const { return p[k][0] * x + p[k][1] * y + p[k][2] * z + p[k][3]; }
};

RefPlanes reference_planes() {
  float proj[16], model[16];
  glGetFloatv(GL_PROJECTION_MATRIX, proj);
  glGetFloatv(GL_MODELVIEW_MATRIX, model);
  double c[4][4];  // c[row][column] of P x M
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col) {
      double s = 0;
      for (int i = 0; i < 4; ++i) s += static_cast<double>(proj[4 * i + r]) * model[4 * col + i];
      c[r][col] = s;
    }
  const int rows[6] = {0, 0, 1, 1, 2, 2};
  const double signs[6] = {-1, 1, 1, -1, -1, 1};
  RefPlanes out{};
  for (int k = 0; k < 6; ++k) {
    double v[4];
    for (int m = 0; m < 4; ++m) v[m] = c[3][m] + signs[k] * c[rows[k]][m];
    const double t = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int m = 0; m < 4; ++m) out.p[k][m] = v[m] / t;
  }
  return out;
}

}  // namespace

// A skewed frustum (off-centre, rotated about a slanted axis, moved): every
// test agrees with the planes of the combined matrix's rows on a grid of
// points, radii and sizes. Samples within 1e-3 of a decision are left out,
// where float rounding may tip either way.
TEST_F(GLTest, SkewedCameraAgreesWithTheCombinedMatrixRows) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.7, 1.3, -0.4, 0.9, 1.5, 40.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(30.0f, 1.0f, 2.0f, 3.0f);
  glTranslatef(0.3f, -0.2f, -5.0f);
  const RefPlanes ref = reference_planes();
  fx::GetFrustum();

  constexpr double eps = 1e-3;
  int checked[3] = {};
  int samples = 0, inside_points = 0;
  for (double x = -12; x <= 12; x += 1.25)
    for (double y = -12; y <= 12; y += 1.25)
      for (double z = -45; z <= 10; z += 2.5) {
        const float fx_ = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
        ++samples;
        double d[6];
        bool near_edge = false;
        for (int k = 0; k < 6; ++k) {
          d[k] = ref.dist(k, fx_, fy, fz);
          near_edge |= std::fabs(d[k]) < eps;
        }
        if (!near_edge) {
          bool in = true;
          for (double v : d) in &= v > 0;
          EXPECT_EQ(fx::PointInFrustum(fx_, fy, fz), in ? 1 : 0) << x << " " << y << " " << z;
          ++checked[0];
          inside_points += in;
        }
        for (float r : {0.5f, 2.0f, 7.0f}) {
          bool close = false, out = false, full = true;
          for (double v : d) {
            close |= std::fabs(v + r) < eps || std::fabs(v - r) < eps;
            out |= v <= -r;
            full &= v > r;
          }
          if (close) continue;
          EXPECT_EQ(fx::SphereInFrustum(fx_, fy, fz, r), out ? 0 : 1) << x << " " << y << " " << z << " r " << r;
          EXPECT_EQ(fx::SphereFrustumState(fx_, fy, fz, r), out ? 0 : full ? 2 : 1) << x << " " << y << " " << z;
          const double dist = out ? 0.0 : d[5] + r;
          EXPECT_NEAR(fx::SphereDistFrustum(fx_, fy, fz, r), dist, 1e-4 * (1 + std::fabs(dist))) << x << " " << y;
          ++checked[1];
        }
        for (float s : {0.5f, 2.0f, 7.0f}) {
          bool close = false, out = false, full = true;
          for (int k = 0; k < 6; ++k) {
            int inside = 0;
            for (int i = 0; i < 8; ++i) {
              const double cx = (i & 1) ? x + s : x - s, cy = (i & 2) ? y + s : y - s, cz = (i & 4) ? z + s : z - s;
              const double v = ref.dist(k, cx, cy, cz);
              close |= std::fabs(v) < eps;
              inside += v > 0;
            }
            out |= inside == 0;
            full &= inside == 8;
          }
          if (close) continue;
          EXPECT_EQ(fx::CubeInFrustum(fx_, fy, fz, s), out ? 0 : 1) << x << " " << y << " " << z << " s " << s;
          EXPECT_EQ(fx::CubeFrustumState(fx_, fy, fz, s), out ? 0 : full ? 2 : 1) << x << " " << y << " " << z;
          ++checked[2];
        }
      }
  // The grid reaches inside the frustum, and few samples sit too close to a
  // decision to be judged.
  EXPECT_GT(inside_points, 50);
  EXPECT_GT(checked[0], samples * 9 / 10);
  EXPECT_GT(checked[1], 3 * samples * 9 / 10);
  EXPECT_GT(checked[2], 3 * samples * 9 / 10);
}
