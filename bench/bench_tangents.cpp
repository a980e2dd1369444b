// Tangent generation on a welded, gently curved grid, single-threaded, at
// 0.25M, 1M, 4M and 16M triangles, the library through its export (one
// surface generated again and again, as a host does after changing its
// arrays) beside two references in the same loop (bench_support.h):
// - the tight scalar loop of the same steps with the same roundings
//   (support/tangent_reference), given its scratch and output once;
// - the floor: the generation's input bytes (positions, normals, coordinates,
//   triangles) each read once, and its output bytes written once, with the
//   widest loads and stores this processor has: what moving the bytes costs.
// Both check their work first: the scalar loop's tangents equal the
// library's bit for bit. Assimp's tangent post-process
// (aiProcess_CalcTangentSpace) is what a user might pick instead: different
// work (it projects and smooths per face corner), shown as context; its
// import is not timed.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <immintrin.h>

#include "bench_support.h"
#include "fx.h"
#include "tangent_reference.h"

namespace {

// A (w + 1) x (w + 1) vertex heightfield, z = 0.1 sin(3x) cos(2y) over the
// unit square, with its analytic unit normals and u, v = x, y: 2 w^2
// triangles sharing every inner vertex.
struct Grid {
  int w;
  std::vector<float> verts, normals, coords;
  std::vector<int32_t> tris;

  explicit Grid(int cells) : w(cells) {
    const int n = w + 1;
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const double x = double(i) / w, y = double(j) / w;
        const double z = 0.1 * std::sin(3 * x) * std::cos(2 * y);
        const double dzdx = 0.3 * std::cos(3 * x) * std::cos(2 * y), dzdy = -0.2 * std::sin(3 * x) * std::sin(2 * y);
        const double len = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1);
        verts.insert(verts.end(), {float(x), float(y), float(z)});
        normals.insert(normals.end(), {float(-dzdx / len), float(-dzdy / len), float(1 / len)});
        coords.insert(coords.end(), {float(x), float(y), 0.0f});
      }
    }
    for (int j = 0; j < w; ++j) {
      for (int i = 0; i < w; ++i) {
        const int v0 = j * n + i, v1 = v0 + 1, v2 = v0 + n, v3 = v2 + 1;
        tris.insert(tris.end(), {v0, v1, v2, v1, v3, v2});
      }
    }
  }
  int vertex_count() const { return int(verts.size() / 3); }
  int triangle_count() const { return int(tris.size() / 3); }

  // The same mesh as an ASCII PLY file, which Assimp imports with its
  // vertices shared as they are here.
  std::string ply() const {
    std::string s = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(vertex_count()) +
                    "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\nproperty float ny\n"
                    "property float nz\nproperty float s\nproperty float t\nelement face " +
                    std::to_string(triangle_count()) + "\nproperty list uchar int vertex_indices\nend_header\n";
    char line[256];
    for (int k = 0; k < vertex_count(); ++k) {
      std::snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", verts[3 * k], verts[3 * k + 1],
                    verts[3 * k + 2], normals[3 * k], normals[3 * k + 1], normals[3 * k + 2], coords[3 * k],
                    coords[3 * k + 1]);
      s += line;
    }
    for (int j = 0; j < triangle_count(); ++j) {
      std::snprintf(line, sizeof line, "3 %d %d %d\n", tris[3 * j], tris[3 * j + 1], tris[3 * j + 2]);
      s += line;
    }
    return s;
  }
};

const Grid &grid(int cells) {
  static std::map<int, Grid> grids;
  auto it = grids.find(cells);
  if (it == grids.end()) it = grids.emplace(cells, Grid(cells)).first;
  return it->second;
}

intptr_t addr(const void *p) { return reinterpret_cast<intptr_t>(p); }

using Clock = std::chrono::steady_clock;

void BM_AssimpCalcTangentSpace(benchmark::State &state) {
  const Grid &g = grid(int(state.range(0)));
  const std::string text = g.ply();
  Assimp::Importer importer;
  const aiScene *scene = importer.ReadFileFromMemory(text.data(), text.size(), 0, "ply");
  if (scene == nullptr || scene->mNumMeshes != 1 || scene->mMeshes[0]->mNumVertices != unsigned(g.vertex_count()) ||
      scene->mMeshes[0]->mNumFaces != unsigned(g.triangle_count()) || !scene->mMeshes[0]->HasTextureCoords(0)) {
    state.SkipWithError("Assimp did not import the grid as one welded, textured mesh");
    return;
  }
  aiMesh *mesh = scene->mMeshes[0];
  double seconds = 0;
  for (auto _ : state) {
    // The step does nothing for a mesh that already has tangents.
    delete[] mesh->mTangents;
    delete[] mesh->mBitangents;
    mesh->mTangents = mesh->mBitangents = nullptr;
    const auto t0 = Clock::now();
    importer.ApplyPostProcessing(aiProcess_CalcTangentSpace);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    seconds += s;
  }
  if (mesh->mTangents == nullptr) state.SkipWithError("Assimp made no tangents");
  const double per = seconds * 1e9 / (double(state.iterations()) * g.triangle_count());
  state.counters["triangles"] = g.triangle_count();
  state.counters["ns_per_triangle"] = per;
}

reference::TangentMesh mesh_of(const Grid &g) {
  return {g.verts.data(), g.normals.data(),         g.coords.data(),
          g.tris.data(),  size_t(g.vertex_count()), size_t(g.triangle_count())};
}

// A surface over the grid's arrays whose tangents are checked against the
// scalar loop's, or 0 when they differ (the timing would then mean nothing).
ofx_handle checked_surface(const Grid &g, std::vector<float> &sums, std::vector<float> &out) {
  const ofx_handle s = fx::Surface_Make();
  fx::Surface_SetVerts(s, addr(g.verts.data()), g.vertex_count());
  fx::Surface_SetTris(s, addr(g.tris.data()), g.triangle_count());
  fx::Surface_SetNormals(s, addr(g.normals.data()));
  fx::Surface_SetCoords(s, addr(g.coords.data()), 0);
  sums.assign(6 * size_t(g.vertex_count()), 0.0f);
  out.assign(4 * size_t(g.vertex_count()), 0.0f);
  reference::tangents(mesh_of(g), sums.data(), out.data());
  fx::Surface_GenTangents(s);
  const void *got = reinterpret_cast<const void *>(fx::Surface_GetTangents(s));
  if (got == nullptr || std::memcmp(got, out.data(), out.size() * sizeof(float)) != 0) return 0;
  return s;
}

void per_triangle(benchmark::State &state, const bench::Times &t, const Grid &g) {
  bench::report(state, t, double(g.triangle_count()), "_per_triangle");
  state.counters["triangles"] = g.triangle_count();
}

void BM_Tangents(benchmark::State &state) {
  const Grid &g = grid(int(state.range(0)));
  std::vector<float> sums, out;
  const ofx_handle s = checked_surface(g, sums, out);
  if (s == 0) {
    state.SkipWithError("the library's tangents differ from the scalar loop's");
    return;
  }
  const reference::TangentMesh mesh = mesh_of(g);
  const bench::Times t = bench::alternate(
      state, [&] { fx::Surface_GenTangents(s); },
      [&] {
        reference::tangents(mesh, sums.data(), out.data());
        benchmark::ClobberMemory();
      });
  per_triangle(state, t, g);
}

// Reads n floats as a host's fastest loop would, into a sum the compiler
// cannot drop: eight 32-byte loads a step with AVX, four 16-byte ones without.
#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("avx"))) float read_avx(const float *p, size_t n) {
  __m256 a = _mm256_setzero_ps(), b = a, c = a, d = a;
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    a = _mm256_add_ps(a, _mm256_loadu_ps(p + i));
    b = _mm256_add_ps(b, _mm256_loadu_ps(p + i + 8));
    c = _mm256_add_ps(c, _mm256_loadu_ps(p + i + 16));
    d = _mm256_add_ps(d, _mm256_loadu_ps(p + i + 24));
  }
  float lanes[8];
  _mm256_storeu_ps(lanes, _mm256_add_ps(_mm256_add_ps(a, b), _mm256_add_ps(c, d)));
  float sum = 0;
  for (const float l : lanes) sum += l;
  for (; i < n; ++i) sum += p[i];
  _mm256_zeroupper();
  return sum;
}
#endif

float read_sse(const float *p, size_t n) {
  __m128 a = _mm_setzero_ps(), b = a, c = a, d = a;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    a = _mm_add_ps(a, _mm_loadu_ps(p + i));
    b = _mm_add_ps(b, _mm_loadu_ps(p + i + 4));
    c = _mm_add_ps(c, _mm_loadu_ps(p + i + 8));
    d = _mm_add_ps(d, _mm_loadu_ps(p + i + 12));
  }
  float lanes[4];
  _mm_storeu_ps(lanes, _mm_add_ps(_mm_add_ps(a, b), _mm_add_ps(c, d)));
  float sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  for (; i < n; ++i) sum += p[i];
  return sum;
}

float read_all(const float *p, size_t n) {
#if defined(__GNUC__) && defined(__x86_64__)
  if (__builtin_cpu_supports("avx")) return read_avx(p, n);
#endif
  return read_sse(p, n);
}

void BM_TangentsFloor(benchmark::State &state) {
  const Grid &g = grid(int(state.range(0)));
  std::vector<float> sums, out;
  const ofx_handle s = checked_surface(g, sums, out);
  if (s == 0) {
    state.SkipWithError("the library's tangents differ from the scalar loop's");
    return;
  }
  const size_t n = size_t(g.vertex_count()), m = size_t(g.triangle_count());
  // The output's bytes written once: glibc's memset, which streams past the
  // caches where the size calls for it.
  std::vector<float> written(4 * n);
  float seen = 0;
  const bench::Times t = bench::alternate(
      state, [&] { fx::Surface_GenTangents(s); },
      [&] {
        seen += read_all(g.verts.data(), 3 * n) + read_all(g.normals.data(), 3 * n) + read_all(g.coords.data(), 3 * n) +
                read_all(reinterpret_cast<const float *>(g.tris.data()), 3 * m);
        std::memset(written.data(), 0, written.size() * sizeof(float));
        benchmark::ClobberMemory();
      });
  benchmark::DoNotOptimize(seen);
  per_triangle(state, t, g);
  state.counters["bytes_per_triangle"] = double(36 * n + 12 * m + 16 * n) / double(m);
}

// 354^2 x 2 is about 0.25M triangles, 707 about 1M, 1414 about 4M, 2828
// about 16M. Assimp's import of the larger grids would take minutes.
BENCHMARK(BM_AssimpCalcTangentSpace)->Arg(354)->Arg(707)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Tangents)->Arg(354)->Arg(707)->Arg(1414)->Arg(2828)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_TangentsFloor)->Arg(354)->Arg(707)->Arg(1414)->Arg(2828)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

int main(int argc, char **argv) {
  if (!fx::load()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
