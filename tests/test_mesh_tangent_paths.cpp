// Every instruction-set path of tangent generation that this processor runs
// gives the plain reference's bits, on meshes whose shape matters to the
// vector code: a welded grid, the same grid shuffled (scattered indices,
// triangles out of order) and a grid with mirrored coordinates, each with a
// vertex count that leaves a partial group, plus degenerate triangles and an
// unused vertex. The export is checked the same way with the path it picks.
// Also: the tangent array is written in place while the vertex count stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "frame/cpu.h"
#include "fx.h"
#include "mesh/mesh.h"
#include "mesh/tangent_kernels.h"
#include "tangent_reference.h"
#include "texture_support.h"  // held(): records stay reachable, as in a host

namespace {

using ofx::cpu::Level;
using texture_test::held;

struct HostMesh {
  std::vector<float> verts, normals, coords;
  std::vector<int32_t> tris;
  size_t vertices() const { return verts.size() / 3; }

  std::vector<float> reference() const {
    const reference::TangentMesh m{verts.data(), normals.data(), coords.data(),
                                   tris.data(),  vertices(),     tris.size() / 3};
    std::vector<float> sums(6 * vertices()), out(4 * vertices());
    reference::tangents(m, sums.data(), out.data());
    return out;
  }
};

// A w x h cell heightfield over the unit square with unit normals; mirror
// flips u on the right half, so that the seam's vertices sum opposite
// directions and the two halves differ in handedness.
HostMesh grid(int w, int h, bool mirror) {
  HostMesh m;
  for (int j = 0; j <= h; ++j) {
    for (int i = 0; i <= w; ++i) {
      const float x = float(i) / w, y = float(j) / h;
      const float z = 0.2f * std::sin(4 * x) * std::cos(3 * y);
      const float nx = -0.8f * std::cos(4 * x) * std::cos(3 * y), ny = 0.6f * std::sin(4 * x) * std::sin(3 * y);
      const float len = std::sqrt(nx * nx + ny * ny + 1);
      m.verts.insert(m.verts.end(), {x, y, z});
      m.normals.insert(m.normals.end(), {nx / len, ny / len, 1 / len});
      m.coords.insert(m.coords.end(), {mirror && x > 0.5f ? 1 - x : x, y, 7.0f});
    }
  }
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int v0 = j * (w + 1) + i, v1 = v0 + 1, v2 = v0 + w + 1, v3 = v2 + 1;
      m.tris.insert(m.tris.end(), {v0, v1, v2, v1, v3, v2});
    }
  }
  return m;
}

// A heightfield made with correctly rounded operations only (no sine, whose
// last bit differs between C libraries), so that both platforms feed the
// generation the same bits.
HostMesh polynomial_grid(int w, int h) {
  HostMesh m;
  for (int j = 0; j <= h; ++j) {
    for (int i = 0; i <= w; ++i) {
      const float x = float(i) / float(w), y = float(j) / float(h);
      const float z = 0.5f * x * (1.0f - x) * (y + 0.25f);
      const float nx = -0.5f * (1.0f - 2.0f * x) * (y + 0.25f), ny = -0.5f * x * (1.0f - x);
      const float len = std::sqrt(nx * nx + ny * ny + 1.0f);
      m.verts.insert(m.verts.end(), {x, y, z});
      m.normals.insert(m.normals.end(), {nx / len, ny / len, 1.0f / len});
      m.coords.insert(m.coords.end(), {x > 0.5f ? 1.0f - x : x, y * y, 0.0f});
    }
  }
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int v0 = j * (w + 1) + i, v1 = v0 + 1, v2 = v0 + w + 1, v3 = v2 + 1;
      m.tris.insert(m.tris.end(), {v0, v1, v2, v1, v3, v2});
    }
  }
  return m;
}

uint64_t fnv1a(const void *p, size_t bytes) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < bytes; ++i) h = (h ^ static_cast<const unsigned char *>(p)[i]) * 1099511628211ull;
  return h;
}

// The same surface with its vertices renumbered and its triangles reordered.
HostMesh shuffled(const HostMesh &in, unsigned seed) {
  std::mt19937 rng(seed);
  const size_t n = in.vertices();
  std::vector<int32_t> to(n);
  std::iota(to.begin(), to.end(), 0);
  std::shuffle(to.begin(), to.end(), rng);
  HostMesh m;
  m.verts.resize(in.verts.size());
  m.normals.resize(in.normals.size());
  m.coords.resize(in.coords.size());
  for (size_t k = 0; k < n; ++k) {
    for (int c = 0; c < 3; ++c) {
      m.verts[3 * to[k] + c] = in.verts[3 * k + c];
      m.normals[3 * to[k] + c] = in.normals[3 * k + c];
      m.coords[3 * to[k] + c] = in.coords[3 * k + c];
    }
  }
  std::vector<size_t> order(in.tris.size() / 3);
  std::iota(order.begin(), order.end(), size_t(0));
  std::shuffle(order.begin(), order.end(), rng);
  for (size_t t : order) {
    for (int c = 0; c < 3; ++c) m.tris.push_back(to[in.tris[3 * t + c]]);
  }
  return m;
}

// Triangles that repeat a vertex or span no texture area (infinite r), put
// at triangle number at, and a vertex that no triangle uses.
HostMesh with_degenerates(HostMesh m, size_t at) {
  m.verts.insert(m.verts.end(), {2, 2, 2});
  m.normals.insert(m.normals.end(), {0, 1, 0});
  m.coords.insert(m.coords.end(), {0.5f, 0.5f, 0});
  m.coords[3 * 9] = m.coords[3 * 8];  // 8, 9 and 10 now on one texture line
  m.coords[3 * 9 + 1] = m.coords[3 * 8 + 1];
  m.tris.insert(m.tris.begin() + 3 * at, {3, 3, 4, 5, 6, 5, 8, 9, 10});
  return m;
}

// Every other vertex number left unused: vertices that no triangle uses lie
// between those in use all through the mesh.
HostMesh spread(const HostMesh &in) {
  HostMesh m;
  for (size_t k = 0; k < in.vertices(); ++k) {
    for (int copy = 0; copy < 2; ++copy) {
      m.verts.insert(m.verts.end(), in.verts.begin() + 3 * k, in.verts.begin() + 3 * k + 3);
      m.normals.insert(m.normals.end(), in.normals.begin() + 3 * k, in.normals.begin() + 3 * k + 3);
      m.coords.insert(m.coords.end(), in.coords.begin() + 3 * k, in.coords.begin() + 3 * k + 3);
    }
  }
  for (int32_t v : in.tris) m.tris.push_back(2 * v);
  return m;
}

// Mesh a, then gap vertices that no triangle uses, then mesh b. With 8192
// triangles in a, a power-of-two block of triangles ends where b begins.
HostMesh joined(const HostMesh &a, size_t gap, const HostMesh &b) {
  HostMesh m = a;
  for (size_t k = 0; k < gap; ++k) {
    m.verts.insert(m.verts.end(), {1, 2, 3});
    m.normals.insert(m.normals.end(), {0, 0, 1});
    m.coords.insert(m.coords.end(), {0, 0, 0});
  }
  const int32_t offset = int32_t(m.vertices());
  m.verts.insert(m.verts.end(), b.verts.begin(), b.verts.end());
  m.normals.insert(m.normals.end(), b.normals.begin(), b.normals.end());
  m.coords.insert(m.coords.end(), b.coords.begin(), b.coords.end());
  for (int32_t v : b.tris) m.tris.push_back(v + offset);
  return m;
}

struct MeshCase {
  const char *what;
  HostMesh mesh;
};

std::vector<MeshCase> cases() {
  // Thousands of triangles, so that the generation runs in several blocks;
  // no vertex count is a multiple of 4 or 8.
  return {{"welded grid", with_degenerates(grid(70, 31, false), 2100)},
          {"shuffled grid", shuffled(with_degenerates(grid(70, 31, false), 0), 11)},
          {"mirrored coordinates", with_degenerates(grid(61, 29, true), 61 * 29 * 2)},
          {"unused vertices between", spread(grid(44, 40, false))},
          {"a run of unused vertices", joined(grid(64, 64, false), 3001, grid(40, 40, true))},
          {"four vertices", grid(1, 1, false)},
          // Rows long enough that the sums of the few rows in use at once
          // take a small ring, around which they go several times; then
          // more unused vertices than the ring holds.
          {"long rows", with_degenerates(grid(300, 40, true), 7000)},
          {"long rows, then unused vertices", joined(grid(300, 40, false), 20000, HostMesh{})}};
}

const char *name(Level l) {
  static const char *const names[ofx::cpu::kLevels] = {"plain", "sse2", "ssse3", "avx", "avx2"};
  return names[int(l)];
}

// The generation compiled into this test, on a surface record of its own.
struct OwnSurface {
  std::unique_ptr<ofx::Surface> s = std::make_unique<ofx::Surface>();
  explicit OwnSurface(const HostMesh &m) {
    s->vertices = m.verts.data();
    s->normals = m.normals.data();
    s->triangles = m.tris.data();
    s->coordSets[0] = m.coords.data();
    s->vertexCount = int32_t(m.vertices());
    s->triangleCount = int32_t(m.tris.size() / 3);
  }
  ~OwnSurface() { std::free(s->tangents); }
};

bool same_bits(const float *got, const std::vector<float> &want) {
  return got != nullptr && std::memcmp(got, want.data(), want.size() * sizeof(float)) == 0;
}

}  // namespace

TEST(MeshTangentPaths, EveryPathGivesTheReferenceBits) {
  // Each level up to the widest this processor runs, through the policy's
  // test limit; each picks its own kernels.
  const int widest = int(ofx::cpu::supported());
  std::set<std::vector<const void *>> kernels;
  for (int l = 0; l <= widest; ++l) {
    ofx::cpu::limit(Level(l));
    const ofx::mesh::TangentKernels k = ofx::mesh::tangent_kernels();
    kernels.insert({reinterpret_cast<const void *>(k.index_bounds), reinterpret_cast<const void *>(k.triangle_pass),
                    reinterpret_cast<const void *>(k.vertex_pass)});
    for (const MeshCase &c : cases()) {
      OwnSurface own(c.mesh);
      ofx::mesh::gen_tangents(*own.s);
      EXPECT_TRUE(same_bits(own.s->tangents, c.mesh.reference())) << name(Level(l)) << ", " << c.what;
    }
  }
  ofx::cpu::limit(Level::avx2);
  // Every x86 processor runs SSE2, so the plain and the SSE2 kernels both
  // ran; a processor with AVX2 ran a third, wider set.
#if defined(__SSE2__)
  EXPECT_GE(widest, int(Level::sse2));
  EXPECT_EQ(kernels.size(), widest >= int(Level::avx2) ? 4u : widest >= int(Level::avx) ? 3u : 2u);
#endif
}

TEST(MeshTangentPaths, TheExportGivesTheReferenceBits) {
  for (const MeshCase &c : cases()) {
    const ofx_handle s = held(fx::Surface_Make());
    const HostMesh &m = c.mesh;
    fx::Surface_SetVerts(s, reinterpret_cast<intptr_t>(m.verts.data()), int(m.vertices()));
    fx::Surface_SetTris(s, reinterpret_cast<intptr_t>(m.tris.data()), int(m.tris.size() / 3));
    fx::Surface_SetNormals(s, reinterpret_cast<intptr_t>(m.normals.data()));
    fx::Surface_SetCoords(s, reinterpret_cast<intptr_t>(m.coords.data()), 0);
    fx::Surface_GenTangents(s);
    EXPECT_TRUE(same_bits(reinterpret_cast<const float *>(fx::Surface_GetTangents(s)), m.reference())) << c.what;
  }
}

// The Linux and the 32-bit Windows builds agree bit for bit: the result's
// hash is the same constant in both lanes.
TEST(MeshTangentPaths, TheSameBitsOnEveryPlatform) {
  const HostMesh m = with_degenerates(polynomial_grid(57, 43), 1000);
  const std::vector<float> want = m.reference();
  EXPECT_EQ(fnv1a(want.data(), want.size() * sizeof(float)), 0x2405dabee4ed781dull);
  OwnSurface own(m);
  ofx::mesh::gen_tangents(*own.s);
  EXPECT_TRUE(same_bits(own.s->tangents, want));
}

TEST(MeshTangentPaths, TheArrayIsWrittenInPlaceWhileTheVertexCountStays) {
  HostMesh big = grid(20, 10, false), small = grid(5, 4, true);
  const ofx_handle s = held(fx::Surface_Make());
  const auto bind = [&](const HostMesh &m) {
    fx::Surface_SetVerts(s, reinterpret_cast<intptr_t>(m.verts.data()), int(m.vertices()));
    fx::Surface_SetTris(s, reinterpret_cast<intptr_t>(m.tris.data()), int(m.tris.size() / 3));
    fx::Surface_SetNormals(s, reinterpret_cast<intptr_t>(m.normals.data()));
    fx::Surface_SetCoords(s, reinterpret_cast<intptr_t>(m.coords.data()), 0);
  };
  const auto tangents = [&] { return reinterpret_cast<const float *>(fx::Surface_GetTangents(s)); };
  bind(big);
  fx::Surface_GenTangents(s);
  const float *first = tangents();

  // New contents, same count: the same array, holding the new result.
  for (size_t k = 0; k < big.vertices(); ++k) big.coords[3 * k] = 1 - big.coords[3 * k];
  fx::Surface_GenTangents(s);
  EXPECT_EQ(tangents(), first);
  EXPECT_TRUE(same_bits(tangents(), big.reference()));

  // Fewer vertices, then more again: each result right for its own count.
  bind(small);
  fx::Surface_GenTangents(s);
  EXPECT_TRUE(same_bits(tangents(), small.reference()));
  bind(big);
  fx::Surface_GenTangents(s);
  EXPECT_TRUE(same_bits(tangents(), big.reference()));
}
