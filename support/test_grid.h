// A welded n x n grid with normals and texture coordinates: enough vertices
// and triangles for every vector loop of the tangent passes to take whole
// groups and a remainder. Shared by the tests and the benchmarks.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "fx.h"

namespace fxtest {

struct Grid {
  std::vector<float> verts, normals, coords;
  std::vector<int32_t> tris;
  explicit Grid(int n) {
    for (int j = 0; j <= n; ++j) {
      for (int i = 0; i <= n; ++i) {
        const float x = float(i) / n, y = float(j) / n;
        verts.insert(verts.end(), {x, y, 0.1f * std::sin(5 * x + 3 * y)});
        normals.insert(normals.end(), {0, 0, 1});
        coords.insert(coords.end(), {x, y, 0});
      }
    }
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
        tris.insert(tris.end(), {a, b, d, a, d, c});
      }
    }
  }
  // Gives surface s the grid's arrays (the grid must outlive it) and returns s.
  ofx_handle attach(ofx_handle s) const {
    fx::Surface_SetVerts(s, reinterpret_cast<intptr_t>(verts.data()), int(verts.size() / 3));
    fx::Surface_SetTris(s, reinterpret_cast<intptr_t>(tris.data()), int(tris.size() / 3));
    fx::Surface_SetNormals(s, reinterpret_cast<intptr_t>(normals.data()));
    fx::Surface_SetCoords(s, reinterpret_cast<intptr_t>(coords.data()), 0);
    return s;
  }
};

}  // namespace fxtest
