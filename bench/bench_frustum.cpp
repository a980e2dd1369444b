// The frustum tests through their exports against the same arithmetic inlined
// here, on planes taken from a real perspective camera. The mix of points is
// fixed: about a third inside, a third straddling, a third outside.
#include <GL/glew.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "fx.h"
#include "gl_window.h"

namespace {

// A point is on the inner side where a*x + b*y + c*z + d is positive; setup_camera scales (a, b,
// c) to unit length, so the sum is a distance in world units.
struct Plane {
  float a, b, c, d;
};
Plane planes[6];  // the same planes, formed here from GL's matrices

// r serves as the radius in the sphere test and as half the edge length in the cube test.
struct Query {
  float x, y, z, r;
};
std::vector<Query> queries;

void setup_camera() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(60.0, 4.0 / 3.0, 1.0, 500.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 5, 20, 0, 0, 0, 0, 1, 0);
  fx::GetFrustum();

  // c becomes projection times modelview, column by column as GL stores it. main demands identical
  // answers from both sides, so a change of precision or rounding here can flip a query that lies
  // close to a plane.
  float p[16], m[16], c[16];
  glGetFloatv(GL_PROJECTION_MATRIX, p);
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k)
      c[4 * r + k] = float(double(m[4 * r]) * p[k] + double(m[4 * r + 1]) * p[4 + k] + double(m[4 * r + 2]) * p[8 + k] +
                           double(m[4 * r + 3]) * p[12 + k]);
  // Each plane is the clip w row plus or minus the x, y or z row: i = 0 gives w - x, the right
  // side, and i = 1 gives w + x, the left.
  const int rows[6] = {0, 0, 1, 1, 2, 2};
  const float signs[6] = {-1, 1, 1, -1, -1, 1};
  for (int i = 0; i < 6; ++i) {
    Plane q{c[3] + signs[i] * c[rows[i]], c[7] + signs[i] * c[4 + rows[i]], c[11] + signs[i] * c[8 + rows[i]],
            c[15] + signs[i] * c[12 + rows[i]]};
    const float t = __builtin_sqrtf(float(double(q.a) * q.a + double(q.b) * q.b + double(q.c) * q.c));
    planes[i] = {q.a / t, q.b / t, q.c / t, q.d / t};
  }

  std::mt19937 rng(1);
  std::uniform_real_distribution<float> pos(-60.0f, 60.0f), rad(0.5f, 8.0f);
  // The count must stay 4096, because run wraps its index with the mask 4095.
  for (int i = 0; i < 4096; ++i) queries.push_back({pos(rng), pos(rng) * 0.5f, pos(rng) - 40.0f, rad(rng)});
}

inline double dist(const Plane &p, double x, double y, double z) {
  return double(p.a) * x + double(p.b) * y + double(p.c) * z + double(p.d);
}

inline int sphere_in(float x, float y, float z, float r) {
  for (const Plane &p : planes)
    if (dist(p, x, y, z) <= -double(r)) return 0;
  return 1;
}

inline int cube_state(float x, float y, float z, float s) {
  const double xs[2] = {double(x) - s, double(x) + s}, ys[2] = {double(y) - s, double(y) + s},
               zs[2] = {double(z) - s, double(z) + s};
  int full = 0;
  for (const Plane &p : planes) {
    int in = 0;
    // The bits of i choose the corner: i = 5 takes the high x, low y and high z. A corner exactly
    // on the plane does not count as in.
    for (int i = 0; i < 8; ++i) in += dist(p, xs[i & 1], ys[(i >> 1) & 1], zs[i >> 2]) > 0.0;
    if (in == 0) return 0;
    if (in == 8) ++full;
  }
  // 2 means all corners are inside all six planes. 1 means no single plane excludes the cube,
  // which can also happen to a cube outside near an edge of the volume.
  return full == 6 ? 2 : 1;
}

// Runs f over the queries; returns nanoseconds per call.
template <class F>
double run(benchmark::State &state, F f) {
  size_t i = 0;
  int sum = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const Query &q = queries[i++ & 4095];
    sum += f(q.x, q.y, q.z, q.r);
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  // Using the sum keeps the compiler from dropping the calls whose results feed it.
  benchmark::DoNotOptimize(sum);
  const double per = ns / double(state.iterations());
  state.counters["ns_per_call"] = per;
  return per;
}

// The inlined reference's time per call, for the ratio of the export's.
double inline_sphere_ns = 0, inline_cube_ns = 0;

void ratio(benchmark::State &state, double export_ns, double inline_ns) {
  // The inlined time is still 0 if a filter left that benchmark out; the counter is then omitted
  // instead of dividing by zero.
  if (inline_ns > 0) state.counters["export_over_inline"] = export_ns / inline_ns;
}

void BM_SphereInFrustum_Inline(benchmark::State &state) { inline_sphere_ns = run(state, sphere_in); }
void BM_SphereInFrustum_Export(benchmark::State &state) {
  ratio(state, run(state, [](float x, float y, float z, float r) { return fx::SphereInFrustum(x, y, z, r); }),
        inline_sphere_ns);
}
void BM_CubeFrustumState_Inline(benchmark::State &state) { inline_cube_ns = run(state, cube_state); }
void BM_CubeFrustumState_Export(benchmark::State &state) {
  ratio(state, run(state, [](float x, float y, float z, float s) { return fx::CubeFrustumState(x, y, z, s); }),
        inline_cube_ns);
}

// Each inlined case is registered before its export, which reads the time it stored.
BENCHMARK(BM_SphereInFrustum_Inline);
BENCHMARK(BM_SphereInFrustum_Export);
BENCHMARK(BM_CubeFrustumState_Inline);
BENCHMARK(BM_CubeFrustumState_Export);

}  // namespace

int main(int argc, char **argv) {
  if (!fx::load() || !fxtest::make_context()) return 1;
  setup_camera();
  // The exports and the reference must agree before they are compared.
  for (const Query &q : queries) {
    if (fx::SphereInFrustum(q.x, q.y, q.z, q.r) != sphere_in(q.x, q.y, q.z, q.r) ||
        fx::CubeFrustumState(q.x, q.y, q.z, q.r) != cube_state(q.x, q.y, q.z, q.r)) {
      std::fprintf(stderr, "the exports and the inlined reference disagree\n");
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
