// The library frame: what holds straight after load, what works without a GL
// context, and the exports that accept arguments and change nothing.
#include <GL/glew.h>

#include <cstring>

#include "fx.h"
#include "gl_context.h"
#include "recorder.h"
#include "texture_support.h"

using fxtest::GLEWTest;
using texture_test::held;

// Export names follow the stdcall pattern of underscore, name, @ and argument size, so 12 argument
// bytes give a name ending in @12. Texture_Setup is the one export expected undecorated.
TEST(Frame, EveryListedExportIsBoundByItsName) {
  EXPECT_TRUE(fx::missing().empty()) << ::testing::PrintToString(fx::missing());
  // Pins the size of the list itself, since an entry dropped from it would not show up in
  // missing().
  EXPECT_EQ(fx::exports().size(), 98u + 28u);
  for (const auto &e : fx::exports()) {
    const std::string plain = e.name;
    if (plain == "Texture_Setup") {
      EXPECT_TRUE(e.plain);
      EXPECT_STREQ(e.exported_name, "Texture_Setup");
    } else {
      EXPECT_FALSE(e.plain) << plain;
      EXPECT_EQ(std::string(e.exported_name), "_" + plain + "@" + std::to_string(e.arg_bytes));
    }
  }
}

// Order matters across tests too: a GetFrustum or tForm_Begin earlier in the same process would
// break these expectations.
TEST_F(GLEWTest, StraightAfterLoadTheStaticsAreEmpty) {
  rec::start();
  EXPECT_EQ(fx::Texture_Pop(), 0);  // the stack is at level 0
  fx::Particle_Update();            // the live list is empty
  EXPECT_TRUE(rec::take().empty()) << "no GL call expected";
  // The frustum planes are all zero: every distance is 0, so no point is inside.
  for (float p : {0.0f, 1.0f, -1000.0f, 1e30f}) EXPECT_EQ(fx::PointInFrustum(p, p, p), 0);
  EXPECT_EQ(fx::tForm_X(0), 0.0f);  // no feedback buffer yet
}

TEST(Frame, EachTextureSystemStartGivesANewScratchPoint) {
  const ofx_handle a = fx::Texture_InitSystem();
  const ofx_handle b = fx::Texture_InitSystem();
  EXPECT_NE(a, 0);
  EXPECT_NE(b, 0);
  EXPECT_NE(a, b);
  held(a);
  held(b);
}

// Everything whose preconditions name no GL context works without one.
TEST(Frame, RecordsAndTestsWorkWithoutAGLContext) {
  // Has to precede tForm_PointI below, which writes its product here and writes nothing before the
  // first Texture_InitSystem.
  const ofx_handle scratch = held(fx::Texture_InitSystem());
  const ofx_handle tex = held(fx::Texture_Make(7, 16, 16));
  EXPECT_EQ(fx::Texture_Scale(tex, 2, 2, 2), tex);
  // The scale factors of 2 leave the stored width at 16.
  EXPECT_EQ(fx::Texture_Width(tex), 16);

  // Builds the chain a spawn needs: a kind made from the texture, then an emitter given a valve.
  // The setters return the value passed in.
  const ofx_handle kind = held(fx::CreateParticle(tex));
  const ofx_handle valve = held(fx::CreateValve());
  const ofx_handle emitter = held(fx::CreateEmitter());
  EXPECT_EQ(fx::Valve_spawnType(valve, 7), 7);
  EXPECT_EQ(fx::Emitter_setValve(emitter, valve, 3), 3);
  EXPECT_NE(held(fx::Emitter_Spawn(emitter, 1, 2, 3, 4, 5, 6)), 0);
  EXPECT_NE(fx::part(kind, 1, 2, 3, 0, 0, 0), 0);
  fx::Particle_Update();

  // Static, so the address handed to the surface stays valid however long the surface keeps it.
  static float normals[3] = {0, 0, 1};
  const ofx_handle entity = held(fx::Entity_Make());
  const ofx_handle surface = held(fx::Surface_Make());
  EXPECT_EQ(fx::Entity_Surface(entity, surface, 0), surface);
  EXPECT_EQ(fx::Surface_SetNormals(surface, reinterpret_cast<intptr_t>(normals)), reinterpret_cast<intptr_t>(normals));

  // With the planes still zero, a point's distance 0 is not above 0, while a sphere of radius 1
  // passes because 0 is above -1.
  EXPECT_EQ(fx::PointInFrustum(0, 0, 0), 0);
  EXPECT_EQ(fx::SphereInFrustum(0, 0, 0, 1), 1);

  float v[3] = {1, 2, 3};
  // The product's x is 1 x 0 + 2 x -1 + 3 x 0 = -2 and its y is 1 x 1 + 2 x 0 + 3 x 0 = 1; z stays
  // 3.
  const float m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  // The return value is the input vector's handle; the product is read through scratch.
  EXPECT_EQ(fx::tForm_PointI(reinterpret_cast<intptr_t>(v), reinterpret_cast<intptr_t>(m)),
            reinterpret_cast<intptr_t>(v));
  const float *p = reinterpret_cast<const float *>(scratch);
  EXPECT_EQ(p[0], -2.0f);
  EXPECT_EQ(p[1], 1.0f);
  EXPECT_EQ(p[2], 3.0f);

  EXPECT_EQ(fx::speed(), 53);
}

TEST_F(GLEWTest, InertExportsChangeNothing) {
  const ofx_handle scratch = held(fx::Texture_InitSystem());
  const ofx_handle tex = held(fx::Texture_Make(3, 4, 4));
  const ofx_handle entity = held(fx::Entity_Make());
  // Nonzero values, so that a call clearing the entity would show in the comparison.
  fx::Entity_Position(entity, 1, 2, 3);
  fx::Entity_Rotate(entity, 4, 5, 6);
  float v[3] = {1, 2, 3};
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  fx::tForm_PointI(reinterpret_cast<intptr_t>(v), reinterpret_cast<intptr_t>(identity));

  // A copy taken by value, to compare with the live record after the calls.
  texture_test::Record tex_before = texture_test::record(tex);
  // The comparison covers the entity's first 24 bytes.
  unsigned char entity_before[2 * 12];
  std::memcpy(entity_before, reinterpret_cast<void *>(entity), sizeof entity_before);
  float scratch_before[3];
  std::memcpy(scratch_before, reinterpret_cast<void *>(scratch), sizeof scratch_before);

  rec::start();
  fx::tForm_Point(1, 2, 3, 4, 5);
  fx::Entity_Move(entity, 9, 9, 9);
  fx::Texture_Download(tex);
  fx::Camera_Set(1, 2, 3, 4, 5, 6);
  EXPECT_TRUE(rec::take().empty());
  EXPECT_EQ(std::memcmp(&tex_before, reinterpret_cast<void *>(tex), sizeof tex_before), 0);
  EXPECT_EQ(std::memcmp(entity_before, reinterpret_cast<void *>(entity), sizeof entity_before), 0);
  EXPECT_EQ(std::memcmp(scratch_before, reinterpret_cast<void *>(scratch), sizeof scratch_before), 0);
  // Comes after rec::take() because tForm_End itself calls glRenderMode, which the recording would
  // otherwise contain.
  EXPECT_EQ(fx::tForm_End(), 0);  // GL still renders
}
