// The 256-bit paths of the 32-bit DLL called from a stack at every 4-byte
// offset from 32-byte alignment: the ABI promises a callee 4 bytes only, so
// each function that keeps ymm values on its stack must align its own frame.
// A function that did not would fault on an aligned spill at some offset or,
// with unaligned spills, still give the same results; each offset's result
// must equal the aligned call's, bit for bit.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "stack_probe.h"

namespace {

using fxtest::GLEWTest;

FARPROC orvane(const char *name) {
  const HMODULE m = GetModuleHandleA("OrvaneFx.dll");
  return m != nullptr ? GetProcAddress(m, name) : nullptr;
}

uint32_t call(FARPROC fn, std::vector<uint32_t> args, uint32_t misalign) {
  stack_probe_ret ret{};
  const int popped = stack_probe_call(reinterpret_cast<const void *>(fn), args.data(),
                                      static_cast<uint32_t>(args.size() * 4), 0, &ret, misalign);
  EXPECT_EQ(popped, int(args.size() * 4));
  return ret.eax;
}

uint32_t u(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

TEST_F(GLEWTest, WidePathsRunFromAnyStackAlignment) {
  const FARPROC gen = orvane("_Surface_GenTangents@4"), convert = orvane("_Convert_Bitmap@12");
  ASSERT_NE(gen, nullptr);
  ASSERT_NE(convert, nullptr);

  // A welded grid: whole groups of eight vertices and a remainder.
  const int n = 30;
  std::vector<float> verts, normals, coords;
  std::vector<int32_t> tris;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const float x = float(i) / n, y = float(j) / n;
      verts.insert(verts.end(), {x, y, 0.1f * std::sin(5 * x + 3 * y)});
      normals.insert(normals.end(), {0, 0, 1});
      coords.insert(coords.end(), {x * x, y, 0});
    }
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      tris.insert(tris.end(), {a, b, d, a, d, c});
    }
  }
  const ofx_handle s = fx::Surface_Make();
  fx::Surface_SetVerts(s, intptr_t(verts.data()), int(verts.size() / 3));
  fx::Surface_SetTris(s, intptr_t(tris.data()), int(tris.size() / 3));
  fx::Surface_SetNormals(s, intptr_t(normals.data()));
  fx::Surface_SetCoords(s, intptr_t(coords.data()), 0);
  const size_t floats = verts.size() / 3 * 4;

  FIBITMAP *dib = FreeImage_Allocate(203, 5, 24);
  for (int y = 0; y < 5; ++y) {
    BYTE *line = FreeImage_GetScanLine(dib, y);
    for (unsigned i = 0; i < FreeImage_GetLine(dib); ++i) line[i] = BYTE(i * 7 + y * 3 + (i % 5 == 0 ? 0 : 1));
  }
  const size_t bytes = 203 * 5 * 4;

  std::vector<float> tangents0;
  std::vector<uint8_t> pixels0;
  for (uint32_t misalign = 0; misalign < 32; misalign += 4) {
    call(gen, {u(reinterpret_cast<void *>(s))}, misalign);
    const float *t = reinterpret_cast<const float *>(fx::Surface_GetTangents(s));
    ASSERT_NE(t, nullptr);
    const uint32_t buffer = call(convert, {u(dib), 203, 5}, misalign);
    ASSERT_NE(buffer, 0u);
    const uint8_t *p = reinterpret_cast<const uint8_t *>(uintptr_t(buffer));
    if (misalign == 0) {
      tangents0.assign(t, t + floats);
      pixels0.assign(p, p + bytes);
    } else {
      EXPECT_EQ(std::memcmp(t, tangents0.data(), floats * sizeof(float)), 0) << "tangents, " << misalign << " off 32";
      EXPECT_EQ(std::memcmp(p, pixels0.data(), bytes), 0) << "pixels, " << misalign << " off 32";
    }
    std::free(reinterpret_cast<void *>(uintptr_t(buffer)));
  }
  FreeImage_Unload(dib);
}
