// What each export that can run vector code leaves behind in the host: a
// plain SSE float loop of the host's own, compiled without AVX, timed right
// before and right after the export in every iteration. An export that
// returns with the upper halves of the ymm registers dirty makes that loop
// several times slower until something clears them; the goal for each
// export's ratio (after / before) is at most 1.05.
//
// The loop's arrays are brought back into the cache before each timing, so
// that what the export does to the caches does not reach it. Before each "before" timing the state is
// cleared, as a host's next AVX-using library call (memcpy, for one) would
// clear it; a function that leaves it dirty on purpose is measured the same
// way, as context: what a dirty state costs this loop on this machine.
#include <FreeImage.h>
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <cpuid.h>

#include "fx.h"
#include "gl_window.h"
#include "test_grid.h"

#if defined(__AVX__)
#  error "the host loop must be plain SSE: build this file without AVX"
#endif

namespace {

using Clock = std::chrono::steady_clock;

extern "C" void host_sse_dirty() __asm__("host_sse_dirty");
extern "C" void host_sse_clean() __asm__("host_sse_clean");
__asm__(
    ".text\n"
    "host_sse_dirty:\n"
    "  vpcmpeqd %ymm0, %ymm0, %ymm0\n"
    "  ret\n"
    "host_sse_clean:\n"
    "  vzeroupper\n"
    "  ret\n");

bool has_avx() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_AVX) != 0 && (c & bit_OSXSAVE) != 0;
}

// The host's loop: y = y * m + x over two 4 KB arrays, four floats a step
// in legacy-encoded SSE, 32 passes (long enough that what the export does to
// the branch predictors and the clock is lost in it). Every load writes a fresh register,
// which is where a dirty upper state costs: each such write then waits for
// the register's previous value.
constexpr int kFloats = 1024;
alignas(16) float host_x[kFloats], host_y[kFloats];

__attribute__((noipa)) void host_loop() {
  const __m128 m = _mm_set1_ps(0.999f);
  for (int pass = 0; pass < 32; ++pass) {
    for (int i = 0; i < kFloats; i += 4) {
      const __m128 x = _mm_load_ps(host_x + i), y = _mm_load_ps(host_y + i);
      _mm_store_ps(host_y + i, _mm_add_ps(_mm_mul_ps(y, m), x));
    }
  }
}

// Brings the arrays back into the cache with integer loads, which leave the
// vector state as it is, so that the timing sees the state and not what the
// export did to the caches.
void warm() {
  const volatile uint32_t *p = reinterpret_cast<const volatile uint32_t *>(host_x);
  const volatile uint32_t *q = reinterpret_cast<const volatile uint32_t *>(host_y);
  for (int i = 0; i < kFloats; i += 16) {
    (void)p[i];
    (void)q[i];
  }
}

Clock::duration timed_loop() {
  warm();
  const auto t0 = Clock::now();
  host_loop();
  return Clock::now() - t0;
}

double median(std::vector<double> &v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// The host loop before and after `call`, every iteration; the export's own
// time is in neither.
void around(benchmark::State &state, const std::function<void()> &call) {
  if (!has_avx()) {
    state.SkipWithError("no AVX on this processor: nothing can leave the state dirty");
    return;
  }
  for (int i = 0; i < kFloats; ++i) {
    host_x[i] = 0.001f * float(i % 7);
    host_y[i] = 1.0f;
  }
  std::vector<double> before, after;
  for (auto _ : state) {
    host_sse_clean();
    before.push_back(std::chrono::duration<double, std::nano>(timed_loop()).count());
    call();
    after.push_back(std::chrono::duration<double, std::nano>(timed_loop()).count());
  }
  // Medians: a dirty state slows every iteration, while the machine's other
  // work (another process on the core, the GL driver's threads) slows a few.
  const double lib = median(after), ref = median(before);
  state.counters["ratio"] = lib / ref;
  state.counters["lib_ns"] = lib;
  state.counters["ref_ns"] = ref;
}

std::vector<uint8_t> photo(int w, int h, int bpp) {
  std::vector<uint8_t> p;
  std::mt19937 rng(3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool key = (x / 16 + y / 16) % 5 == 0;
      p.push_back(key ? 0 : uint8_t(x + rng() % 4));
      p.push_back(key ? 0 : uint8_t(y + rng() % 4));
      p.push_back(key ? 0 : uint8_t(x + y));
      if (bpp == 32) p.push_back(255);
    }
  }
  return p;
}

FIBITMAP *bitmap(int w, int h, int bpp) {
  const std::vector<uint8_t> p = photo(w, h, bpp);
  FIBITMAP *dib = FreeImage_Allocate(w, h, bpp);
  for (int y = 0; y < h; ++y) {
    std::copy_n(p.data() + size_t(y) * w * (bpp / 8), size_t(w) * (bpp / 8), FreeImage_GetScanLine(dib, y));
  }
  return dib;
}

void BM_AfterConvertBitmap(benchmark::State &state) {
  FIBITMAP *dib = bitmap(256, 256, int(state.range(0)));
  around(state,
         [&] { std::free(reinterpret_cast<void *>(fx::Convert_Bitmap(reinterpret_cast<ofx_handle>(dib), 256, 256))); });
  FreeImage_Unload(dib);
}

void BM_AfterTextureLoad(benchmark::State &state) {
  if (!fxtest::make_context() || fxtest::start_glew() != 0) {
    state.SkipWithError("no GL context");
    return;
  }
  fx::Texture_InitSystem();
  const auto file = std::filesystem::temp_directory_path() /
                    ("orvane_bench_host_sse_" + std::to_string(std::random_device{}()) + ".png");
  // Small: every load keeps its texture record and client copy.
  FIBITMAP *dib = bitmap(64, 64, 24);
  FreeImage_Save(FIF_PNG, dib, file.string().c_str(), 0);
  FreeImage_Unload(dib);
  std::vector<GLuint> names;
  around(state, [&] {
    // The texture record stays (no export frees one); its GL object goes.
    const ofx_handle t = fx::Texture_Load(file.string().c_str());
    if (t != 0) names.push_back(*reinterpret_cast<const GLuint *>(t));
    if (names.size() == 256) {
      glDeleteTextures(GLsizei(names.size()), names.data());
      names.clear();
    }
  });
  glDeleteTextures(GLsizei(names.size()), names.data());
  std::filesystem::remove(file);
}

void BM_AfterSurfaceGenTangents(benchmark::State &state) {
  static const fxtest::Grid grid(64);
  const ofx_handle s = grid.attach(fx::Surface_Make());
  around(state, [&] { fx::Surface_GenTangents(s); });
}

void BM_AfterEntityGenTangents(benchmark::State &state) {
  static const fxtest::Grid grid(64);
  const ofx_handle e = fx::Entity_Make();
  fx::Entity_Surface(e, grid.attach(fx::Surface_Make()), 0);
  around(state, [&] { fx::Entity_GenTangents(e); });
}

void BM_AfterParticleUpdate(benchmark::State &state) {
  const ofx_handle kind = fx::CreateParticle(0);
  fx::Particle_SetAlpha(kind, 1.0f, 0.0f);  // they live through the whole run
  for (int i = 0; i < 10000; ++i) fx::part(kind, float(i % 250), float(i % 200), 2, 0.01f, -0.01f, 0);
  around(state, [] { fx::Particle_Update(); });
}

// Context: a function that leaves the state dirty on purpose.
void BM_AfterDirtyFunction(benchmark::State &state) { around(state, host_sse_dirty); }

BENCHMARK(BM_AfterConvertBitmap)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AfterTextureLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AfterSurfaceGenTangents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AfterEntityGenTangents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AfterParticleUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AfterDirtyFunction)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (!fx::load()) {
    std::fprintf(stderr, "bench_host_sse: the libraries could not be loaded\n");
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
