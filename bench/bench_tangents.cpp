// Tangent generation on a welded, gently curved grid, single-threaded, at
// 0.25M, 1M and 4M triangles. The reference is the plain scalar generation
// that the library must match bit for bit (tests/support/tangent_reference),
// given its scratch and output once so that only the arithmetic is timed; the
// library is timed through its export, repeating the generation of one
// surface as a host does after changing its arrays. Assimp's tangent
// post-process (aiProcess_CalcTangentSpace) is what a user might pick
// instead: different work (it projects and smooths per face corner), shown
// as context; its import is not timed.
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

// Assimp's nanoseconds per triangle, by grid size, for the ratio.
std::map<int, double> assimp_ns_per_triangle;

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
  assimp_ns_per_triangle[g.w] = per;
  state.counters["triangles"] = g.triangle_count();
  state.counters["ns_per_triangle"] = per;
}

reference::TangentMesh mesh_of(const Grid &g) {
  return {g.verts.data(), g.normals.data(),         g.coords.data(),
          g.tris.data(),  size_t(g.vertex_count()), size_t(g.triangle_count())};
}

// The reference's nanoseconds per triangle, by grid size, for the ratio.
std::map<int, double> reference_ns_per_triangle;

void BM_ScalarReference(benchmark::State &state) {
  const Grid &g = grid(int(state.range(0)));
  const reference::TangentMesh mesh = mesh_of(g);
  std::vector<float> sums(6 * mesh.vertices), out(4 * mesh.vertices);
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    reference::tangents(mesh, sums.data(), out.data());
    const double t = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(t);
    seconds += t;
  }
  benchmark::DoNotOptimize(out.data());
  const double per = seconds * 1e9 / (double(state.iterations()) * g.triangle_count());
  reference_ns_per_triangle[g.w] = per;
  state.counters["triangles"] = g.triangle_count();
  state.counters["ns_per_triangle"] = per;
}

void BM_SurfaceGenTangents(benchmark::State &state) {
  const Grid &g = grid(int(state.range(0)));
  const ofx_handle s = fx::Surface_Make();
  fx::Surface_SetVerts(s, addr(g.verts.data()), g.vertex_count());
  fx::Surface_SetTris(s, addr(g.tris.data()), g.triangle_count());
  fx::Surface_SetNormals(s, addr(g.normals.data()));
  fx::Surface_SetCoords(s, addr(g.coords.data()), 0);
  // The timing means nothing unless the library did the reference's work.
  {
    const reference::TangentMesh mesh = mesh_of(g);
    std::vector<float> sums(6 * mesh.vertices), want(4 * mesh.vertices);
    reference::tangents(mesh, sums.data(), want.data());
    fx::Surface_GenTangents(s);
    const void *got = reinterpret_cast<const void *>(fx::Surface_GetTangents(s));
    if (got == nullptr || std::memcmp(got, want.data(), want.size() * sizeof(float)) != 0) {
      state.SkipWithError("the library's tangents differ from the reference's");
      return;
    }
  }
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    fx::Surface_GenTangents(s);
    const double t = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(t);
    seconds += t;
  }
  benchmark::DoNotOptimize(fx::Surface_GetTangents(s));
  const double per = seconds * 1e9 / (double(state.iterations()) * g.triangle_count());
  state.counters["triangles"] = g.triangle_count();
  state.counters["ns_per_triangle"] = per;
  if (auto it = reference_ns_per_triangle.find(g.w); it != reference_ns_per_triangle.end()) {
    state.counters["x_of_reference"] = per / it->second;
  }
  if (auto it = assimp_ns_per_triangle.find(g.w); it != assimp_ns_per_triangle.end()) {
    state.counters["x_faster_than_assimp"] = it->second / per;
  }
}

// 354^2 x 2 is about 0.25M triangles, 707 about 1M, 1414 about 4M. Each size
// runs the reference and then the library, so that each pair shares the
// machine's state; Assimp's import of the largest grid would take minutes.
BENCHMARK(BM_AssimpCalcTangentSpace)->Arg(354)->Arg(707)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ScalarReference)->Arg(354)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_SurfaceGenTangents)->Arg(354)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_ScalarReference)->Arg(707)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_SurfaceGenTangents)->Arg(707)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_ScalarReference)->Arg(1414)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_SurfaceGenTangents)->Arg(1414)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

int main(int argc, char **argv) {
  if (!fx::load()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
