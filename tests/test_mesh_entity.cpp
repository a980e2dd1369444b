// Entity and surface records: what each setter returns and stores, and the
// clamp-to-append rule of the surface list. No GL context is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fx.h"
#include "texture_support.h"  // held(): records stay reachable, as in a host

namespace {

using texture_test::held;

// Distinct fake surface handles: the list never looks inside a surface.
constexpr ofx_handle S1 = 0x1000, S2 = 0x2000, S3 = 0x3000;

// The handles in slots 0 .. count - 1.
std::vector<ofx_handle> slots(ofx_handle e, int count) {
  std::vector<ofx_handle> out;
  for (int i = 0; i < count; ++i) out.push_back(fx::Entity_GetSurface(e, i));
  return out;
}

}  // namespace

TEST(MeshEntity, SurfaceSlotsClampToAppend) {
  struct Step {
    ofx_handle surface;
    int slot;
  };
  struct Case {
    const char *what;
    std::vector<Step> steps;
    std::vector<ofx_handle> list;  // slots 0 .. 3 afterwards
  };
  const Case cases[] = {
      {"new entity", {}, {0, 0, 0, 0}},
      {"slot 7 on an empty list appends at 0", {{S1, 7}}, {S1, 0, 0, 0}},
      {"slot 0 replaces, slot 1 appends", {{S1, 0}, {S2, 0}, {S3, 1}}, {S2, S3, 0, 0}},
      {"count - 1 replaces the last, count appends", {{S1, 0}, {S2, 1}, {S3, 1}, {S1, 2}}, {S1, S3, S1, 0}},
      {"far slot appends at the end", {{S1, 0}, {S2, 2554}}, {S1, S2, 0, 0}},
      {"count + 1 appends at count, leaving no gap", {{S1, 0}, {S2, 2}}, {S1, S2, 0, 0}},
      {"the same surface twice counts twice", {{S1, 0}, {S1, 1}}, {S1, S1, 0, 0}},
      {"0 empties a slot, the next store there counts again",
       {{S1, 0}, {S2, 1}, {0, 0}, {S3, 0}, {S1, 3}},
       {S3, S2, 0, S1}},
      {"negative and too-large slots change nothing", {{S1, 0}, {S2, -1}, {S2, 2555}, {S2, INT32_MIN}}, {S1, 0, 0, 0}},
  };
  for (const auto &c : cases) {
    const ofx_handle e = held(fx::Entity_Make());
    ASSERT_NE(e, 0);
    for (const auto &s : c.steps) EXPECT_EQ(fx::Entity_Surface(e, s.surface, s.slot), s.surface) << c.what;
    EXPECT_EQ(slots(e, 4), c.list) << c.what;
  }

  // A full list: slot 2554 now replaces the last entry, and nothing can be
  // stored past it.
  const ofx_handle e = held(fx::Entity_Make());
  for (int i = 0; i < 2555; ++i) fx::Entity_Surface(e, S1 + i, 2554);
  EXPECT_EQ(fx::Entity_GetSurface(e, 0), S1);
  EXPECT_EQ(fx::Entity_GetSurface(e, 2554), S1 + 2554);
  EXPECT_EQ(fx::Entity_Surface(e, S2, 2554), S2);
  EXPECT_EQ(fx::Entity_Surface(e, S3, 2555), S3);
  EXPECT_EQ(fx::Entity_GetSurface(e, 2554), S2);
  for (int slot : {-1, 2555, 100000, INT32_MIN, INT32_MAX}) EXPECT_EQ(fx::Entity_GetSurface(e, slot), 0) << slot;
}

TEST(MeshEntity, PositionRotationAndMove) {
  const ofx_handle e = held(fx::Entity_Make());
  // The record starts with position, then rotation, three floats each.
  const float *fields = reinterpret_cast<const float *>(e);
  EXPECT_EQ(std::vector<float>(fields, fields + 6), (std::vector<float>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(fx::Entity_Position(e, 1, 2, 3), e);
  EXPECT_EQ(fx::Entity_Rotate(e, 4, 5, 6), e);
  fx::Entity_Move(e, 7, 8, 9);
  fx::Entity_Surface(e, S1, -1);  // the slot before slot 0 would be the rotation
  EXPECT_EQ(std::vector<float>(fields, fields + 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(MeshEntity, SurfaceSettersReturnWhatTheyAreDocumentedTo) {
  const ofx_handle s = held(fx::Surface_Make());
  ASSERT_NE(s, 0);
  EXPECT_NE(held(fx::Surface_Make()), s);
  float verts[9] = {}, coords[9] = {};
  int32_t tris[3] = {0, 1, 2};
  const intptr_t v = reinterpret_cast<intptr_t>(verts), c = reinterpret_cast<intptr_t>(coords);
  EXPECT_EQ(fx::Surface_SetVerts(s, v, 3), s);
  EXPECT_EQ(fx::Surface_SetTris(s, reinterpret_cast<intptr_t>(tris), 1), s);
  EXPECT_EQ(fx::Surface_SetNormals(s, v), v);
  EXPECT_EQ(fx::Surface_SetColors(s, 0x1234), 0x1234);
  for (int set : {3, 0, 127, 128, -1, INT32_MIN}) EXPECT_EQ(fx::Surface_SetCoords(s, c, set), set);
  EXPECT_EQ(fx::Surface_GetTangents(s), 0) << "no tangents before the first generation";
}
