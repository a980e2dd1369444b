// Tangent generation through the exports: exact frames for flat quads and
// separate triangles, the degenerate cases, host arrays read at generation
// time, and a curved mesh against its analytic u direction.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "fx.h"
#include "tangent_reference.h"
#include "texture_support.h"  // held(): records stay reachable, as in a host

namespace {

using texture_test::held;

using Frame = std::array<float, 4>;

intptr_t addr(const void *p) { return reinterpret_cast<intptr_t>(p); }

// A surface over host arrays; the arrays stay in this object.
struct Mesh {
  std::vector<float> verts, normals, coords;
  std::vector<int32_t> tris;
  ofx_handle s = held(fx::Surface_Make());

  void bind() {
    fx::Surface_SetVerts(s, addr(verts.data()), static_cast<int>(verts.size() / 3));
    fx::Surface_SetTris(s, addr(tris.data()), static_cast<int>(tris.size() / 3));
    fx::Surface_SetNormals(s, addr(normals.data()));
    fx::Surface_SetCoords(s, addr(coords.data()), 0);
  }
  std::vector<Frame> generate() {
    fx::Surface_GenTangents(s);
    return frames();
  }
  std::vector<Frame> frames() const {
    const float *t = reinterpret_cast<const float *>(fx::Surface_GetTangents(s));
    std::vector<Frame> out(verts.size() / 3);
    if (t != nullptr) std::memcpy(out.data(), t, out.size() * sizeof(Frame));
    return out;
  }
};

// Texture coordinates are three floats per vertex; the third is set to a
// marker that must never matter.
std::vector<float> uv3(std::initializer_list<float> uv, float third = 0.0f) {
  std::vector<float> out;
  for (auto it = uv.begin(); it != uv.end(); it += 2) out.insert(out.end(), {it[0], it[1], third});
  return out;
}

Mesh unit_quad(std::initializer_list<float> uv) {
  Mesh m;
  m.verts = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  m.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  m.coords = uv3(uv);
  m.tris = {0, 1, 2, 1, 3, 2};
  m.bind();
  return m;
}

std::vector<Frame> repeat(Frame f, size_t n) { return std::vector<Frame>(n, f); }

}  // namespace

TEST(MeshTangents, UnitQuadAndItsMirroredAndRotatedCoordinates) {
  struct Case {
    const char *what;
    std::initializer_list<float> uv;
    Frame expected;
  };
  const Case cases[] = {
      {"u along x, v along y", {0, 0, 1, 0, 0, 1, 1, 1}, {1, 0, 0, 1}},
      {"v mirrored", {0, 1, 1, 1, 0, 0, 1, 0}, {1, 0, 0, -1}},
      {"u along y", {0, 0, 0, 1, 1, 0, 1, 1}, {0, 1, 0, -1}},
  };
  for (const auto &c : cases) {
    Mesh m = unit_quad(c.uv);
    EXPECT_EQ(m.generate(), repeat(c.expected, 4)) << c.what;
  }
}

TEST(MeshTangents, SeparateTrianglesEachGetTheirOwnFrame) {
  Mesh m;
  m.verts = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 0, 0, 5, 1, 0, 4, 0, 0};
  m.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  m.coords = uv3({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
  m.tris = {0, 1, 2, 3, 4, 5};
  m.bind();
  const std::vector<Frame> expected = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1},
                                       {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
  EXPECT_EQ(m.generate(), expected);
}

TEST(MeshTangents, DegenerateInputsPassThroughAsNaN) {
  // Vertices that no triangle uses: a zero sum to normalise, right-handed.
  Mesh unused = unit_quad({0, 0, 1, 0, 0, 1, 1, 1});
  fx::Surface_SetTris(unused.s, addr(unused.tris.data()), 0);
  for (const Frame &f : unused.generate()) {
    EXPECT_TRUE(std::isnan(f[0]) && std::isnan(f[1]) && std::isnan(f[2]));
    EXPECT_EQ(f[3], 1.0f);
  }
  // A triangle without texture area makes its vertices not-a-number.
  Mesh flat = unit_quad({0, 0, 1, 1, 2, 2, 1, 1});
  for (const Frame &f : flat.generate()) EXPECT_TRUE(std::isnan(f[0]));
}

// Each generation replaces the array; the sanitizer lane's leak check sees
// any replaced array that is not released.
TEST(MeshTangents, HostArraysAreReadAtEachGeneration) {
  Mesh m = unit_quad({0, 0, 1, 0, 0, 1, 1, 1});
  const std::vector<Frame> first = m.generate();

  // The third float of a coordinate is never read.
  m.coords = uv3({0, 0, 1, 0, 0, 1, 1, 1}, 1e30f);
  m.bind();
  EXPECT_EQ(m.generate(), first);

  // Sets other than 0, and set numbers out of range, play no part.
  std::vector<float> other = uv3({0, 1, 1, 1, 0, 0, 1, 0});
  for (int set : {1, 127, 128, -1, -2}) fx::Surface_SetCoords(m.s, addr(other.data()), set);
  EXPECT_EQ(m.generate(), first);

  // Mirroring v in place in the host's own array shows at the next generation.
  const float mirrored[] = {0, 1, 1, 1, 0, 0, 1, 0};
  for (int k = 0; k < 4; ++k) m.coords[3 * k + 1] = mirrored[2 * k + 1];
  EXPECT_EQ(m.generate(), repeat({1, 0, 0, -1}, 4));

  // With coordinate set 0 emptied, the previous array stays as it was.
  const intptr_t before = fx::Surface_GetTangents(m.s);
  fx::Surface_SetCoords(m.s, 0, 0);
  fx::Surface_GenTangents(m.s);
  EXPECT_EQ(fx::Surface_GetTangents(m.s), before);
  EXPECT_EQ(m.frames(), repeat({1, 0, 0, -1}, 4));

  // And a surface that never had set 0 gets no array at all.
  const ofx_handle bare = held(fx::Surface_Make());
  fx::Surface_GenTangents(bare);
  EXPECT_EQ(fx::Surface_GetTangents(bare), 0);
}

TEST(MeshTangents, ArraysNeverSetLeaveTheSurfaceAsItWas) {
  // Each row leaves one array unset (null) while its count says there is data.
  struct Row {
    const char *unset;
    bool verts, tris, normals;
  };
  for (const Row &row : {Row{"vertices", false, true, true}, Row{"triangles", true, false, true},
                         Row{"normals", true, true, false}, Row{"all three", false, false, false}}) {
    SCOPED_TRACE(row.unset);
    Mesh m = unit_quad({0, 0, 1, 0, 0, 1, 1, 1});
    const std::vector<Frame> first = m.generate();
    const intptr_t before = fx::Surface_GetTangents(m.s);
    fx::Surface_SetVerts(m.s, row.verts ? addr(m.verts.data()) : 0, 4);
    fx::Surface_SetTris(m.s, row.tris ? addr(m.tris.data()) : 0, 2);
    if (!row.normals) fx::Surface_SetNormals(m.s, 0);
    fx::Surface_GenTangents(m.s);
    EXPECT_EQ(fx::Surface_GetTangents(m.s), before);
    EXPECT_EQ(m.frames(), first);
  }
  // A fresh surface with only texture coordinates and counts reads nothing.
  const ofx_handle bare = held(fx::Surface_Make());
  const std::vector<float> uv = uv3({0, 0, 1, 0, 0, 1});
  fx::Surface_SetCoords(bare, addr(uv.data()), 0);
  fx::Surface_SetVerts(bare, 0, 3);
  fx::Surface_SetTris(bare, 0, 1);
  fx::Surface_GenTangents(bare);
  EXPECT_EQ(fx::Surface_GetTangents(bare), 0);
}

TEST(MeshTangents, CylinderPatchFollowsTheAnalyticUDirection) {
  // A quarter of a unit cylinder around y: position (sin a, y, cos a), normal
  // (sin a, 0, cos a), u = a / span, v = y. dP/du points along (cos a, 0, -sin a).
  constexpr int kAround = 33, kUp = 9;
  constexpr double kSpan = 1.5707963267948966;
  Mesh m;
  for (int j = 0; j < kUp; ++j) {
    for (int i = 0; i < kAround; ++i) {
      const double a = kSpan * i / (kAround - 1), y = 0.25 * j;
      m.verts.insert(m.verts.end(), {float(std::sin(a)), float(y), float(std::cos(a))});
      m.normals.insert(m.normals.end(), {float(std::sin(a)), 0.0f, float(std::cos(a))});
      m.coords.insert(m.coords.end(), {float(a / kSpan), float(y), 0.0f});
    }
  }
  for (int j = 0; j + 1 < kUp; ++j) {
    for (int i = 0; i + 1 < kAround; ++i) {
      const int v0 = j * kAround + i, v1 = v0 + 1, v2 = v0 + kAround, v3 = v2 + 1;
      m.tris.insert(m.tris.end(), {v0, v1, v2, v1, v3, v2});
    }
  }
  m.bind();
  const std::vector<Frame> frames = m.generate();
  for (int k = 0; k < kAround * kUp; ++k) {
    const Frame &f = frames[k];
    const double a = kSpan * (k % kAround) / (kAround - 1);
    const double len = std::sqrt(double(f[0]) * f[0] + double(f[1]) * f[1] + double(f[2]) * f[2]);
    const double along_normal = f[0] * m.normals[3 * k] + f[2] * m.normals[3 * k + 2];
    const double along_u = f[0] * std::cos(a) - f[2] * std::sin(a);
    EXPECT_NEAR(len, 1.0, 1e-6) << k;
    EXPECT_NEAR(along_normal, 0.0, 1e-6) << k;
    EXPECT_GT(along_u, 0.9999) << k;
    EXPECT_EQ(f[3], 1.0f) << k;  // v runs along normal x tangent = +y
  }
}

namespace {

// The plain scalar steps (support/tangent_reference.cpp) on the same arrays.
std::vector<Frame> reference_frames(const Mesh &m) {
  const size_t n = m.verts.size() / 3;
  const reference::TangentMesh mesh{m.verts.data(),   m.normals.data(), m.coords.data(), m.tris.data(), n,
                                    m.tris.size() / 3};
  std::vector<float> sums(6 * n);
  std::vector<Frame> out(n);
  reference::tangents(mesh, sums.data(), out.front().data());
  return out;
}

}  // namespace

TEST(MeshTangents, EveryStepRoundsToFloatAsWritten) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
  std::uniform_int_distribution<int> pick(0, 199);
  Mesh m;
  for (int k = 0; k < 200; ++k) {
    m.verts.insert(m.verts.end(), {coord(rng), coord(rng), coord(rng)});
    const float nx = coord(rng), ny = coord(rng), nz = coord(rng);
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    m.normals.insert(m.normals.end(), {nx / len, ny / len, nz / len});
    m.coords.insert(m.coords.end(), {coord(rng), coord(rng), coord(rng)});
  }
  m.coords[3 * 5] = m.coords[3 * 6];  // a few vertices share coordinates
  m.coords[3 * 5 + 1] = m.coords[3 * 6 + 1];
  for (int j = 0; j < 600; ++j) m.tris.insert(m.tris.end(), {pick(rng), pick(rng), pick(rng)});
  m.tris.insert(m.tris.end(), {5, 6, 7, 9, 9, 10, 11, 11, 11});
  m.bind();
  const std::vector<Frame> got = m.generate(), want = reference_frames(m);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(Frame)), 0);
  for (size_t k = 0; k < got.size(); ++k) {
    if (std::memcmp(&got[k], &want[k], sizeof(Frame)) != 0) {
      ADD_FAILURE() << "vertex " << k << ": " << got[k][0] << " " << got[k][1] << " " << got[k][2] << " " << got[k][3]
                    << " want " << want[k][0] << " " << want[k][1] << " " << want[k][2] << " " << want[k][3];
      break;
    }
  }
}

TEST(MeshTangents, EntityGeneratesEverySurfaceInItsList) {
  Mesh a = unit_quad({0, 0, 1, 0, 0, 1, 1, 1});
  Mesh b = unit_quad({0, 0, 0, 1, 1, 0, 1, 1});
  Mesh outside = unit_quad({0, 0, 1, 0, 0, 1, 1, 1});
  const ofx_handle e = held(fx::Entity_Make());
  fx::Entity_GenTangents(e);  // an empty list does nothing
  fx::Entity_Surface(e, a.s, 0);
  fx::Entity_Surface(e, a.s, 1);  // twice in the list
  fx::Entity_Surface(e, b.s, 2);
  fx::Entity_Surface(e, 0, 0);  // an emptied slot below the count is skipped
  fx::Entity_GenTangents(e);
  EXPECT_EQ(a.frames(), repeat({1, 0, 0, 1}, 4));
  EXPECT_EQ(b.frames(), repeat({0, 1, 0, -1}, 4));
  EXPECT_EQ(fx::Surface_GetTangents(outside.s), 0);
}
