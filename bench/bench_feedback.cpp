// Projection through GL feedback mode against the same window coordinates
// computed on the CPU, for context (no goal): what a host pays for asking GL
// where 10,000 points land instead of doing the arithmetic itself.
//
// Library: tForm_Begin, Render3D_Point for each point, tForm_End, and the
// coordinates read back with tForm_X, tForm_Y and tForm_Z, as a host reads
// them. Reference: the modelview and projection matrices, the viewport and the
// depth range read from GL once, then for each point clip coordinates, the
// view-volume test feedback applies, and the window coordinates (what
// gluProject computes). Checked once to give the same points, within a
// thousandth of a pixel. Needs an X display (Mesa's llvmpipe under Xvfb).
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_support.h"
#include "fx.h"
#include "gl_window.h"

namespace {

constexpr int kPoints = 10000;

struct Point {
  float x, y, z;
};

struct Scene {
  bool ready = false;
  std::vector<Point> points;  // all inside the view volume
  std::vector<Point> window;  // where each side writes its results
};

Scene &scene() {
  static Scene s;
  if (s.ready) return s;
  if (!fxtest::make_context() || fxtest::start_glew() != 0) return s;
  glViewport(0, 0, fxtest::kWidth, fxtest::kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.5f, -0.25f, -10);
  glRotatef(30, 0, 1, 0);
  // A cloud around the eye's axis, small enough to stay inside the frustum.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-3.0f, 3.0f);
  for (int i = 0; i < kPoints; ++i) s.points.push_back({d(rng), d(rng), d(rng)});
  s.window.resize(kPoints);
  s.ready = true;
  return s;
}

// Returns the number of points recorded.
int library_projection(Scene &s) {
  fx::tForm_Begin(4 * kPoints, 0);
  for (const Point &p : s.points) fx::Render3D_Point(p.x, p.y, p.z);
  const int records = fx::tForm_End() / 4;
  for (int i = 0; i < records; ++i) s.window[i] = {fx::tForm_X(i), fx::tForm_Y(i), fx::tForm_Z(i)};
  return records;
}

int cpu_projection(Scene &s) {
  GLdouble mv[16], pr[16], range[2];
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  glGetDoublev(GL_DEPTH_RANGE, range);
  double m[16];  // projection x modelview, column by column as GL keeps them
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      m[c * 4 + r] =
          pr[r] * mv[c * 4] + pr[4 + r] * mv[c * 4 + 1] + pr[8 + r] * mv[c * 4 + 2] + pr[12 + r] * mv[c * 4 + 3];
    }
  }
  int records = 0;
  for (const Point &p : s.points) {
    const double x = p.x, y = p.y, z = p.z;
    const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double cz = m[2] * x + m[6] * y + m[10] * z + m[14];
    const double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    if (!(std::fabs(cx) <= cw && std::fabs(cy) <= cw && std::fabs(cz) <= cw)) continue;
    const double nx = cx / cw, ny = cy / cw, nz = cz / cw;
    s.window[records++] = {static_cast<float>(vp[0] + vp[2] * (nx + 1) / 2),
                           static_cast<float>(vp[1] + vp[3] * (ny + 1) / 2),
                           static_cast<float>(range[0] + (range[1] - range[0]) * (nz + 1) / 2)};
  }
  return records;
}

// Both sides give every point, at the same place.
bool same_points(Scene &s) {
  if (library_projection(s) != kPoints) return false;
  const std::vector<Point> library = s.window;
  if (cpu_projection(s) != kPoints) return false;
  for (int i = 0; i < kPoints; ++i) {
    const Point &a = library[i], &b = s.window[i];
    if (std::fabs(a.x - b.x) > 1e-3f || std::fabs(a.y - b.y) > 1e-3f || std::fabs(a.z - b.z) > 1e-5f) return false;
  }
  return true;
}

void BM_FeedbackProjection(benchmark::State &state) {
  Scene &s = scene();
  if (!s.ready) {
    state.SkipWithError("no GL context (is DISPLAY set?)");
    return;
  }
  if (!same_points(s)) {
    state.SkipWithError("feedback and the CPU do not give the same points");
    return;
  }
  bench::compare(
      state, [&] { benchmark::DoNotOptimize(library_projection(s)); },
      [&] { benchmark::DoNotOptimize(cpu_projection(s)); }, kPoints, "_per_point");
  fx::tForm_Free();
}

BENCHMARK(BM_FeedbackProjection)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (!fx::load() || fx::tForm_Begin == nullptr || fx::Render3D_Point == nullptr) {
    std::fprintf(stderr, "bench_feedback: the libraries could not be loaded\n");
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
