// ZintuFx: loader start-up and the capability queries, before and after
// glInitExt, and the loader it starts being the one OrvaneFx draws through.
#include <GL/glew.h>

#include <cstring>
#include <string>

#include "fx.h"
#include "gl_context.h"
#include "recorder.h"

using fxtest::GLTest;
using rec::call;

namespace {

struct Query {
  const char *extension;       // what the driver must list for the query to answer 1
  decltype(fx::vv) const *fn;  // stdcall in the Windows build
  const char *name;
};

// Every query with the extension it reports; glComp1 reports none.
const Query queries[] = {
    {"GL_ARB_depth_texture", &fx::vv, "vv"},
    {"GL_S3_s3tc", &fx::glSupportsS3TC, "glSupportsS3TC"},
    {"GL_SGIS_generate_mipmap", &fx::glSupportsNiceMip, "glSupportsNiceMip"},
    {"GL_ARB_multitexture", &fx::glSupportsMultiTexture, "glSupportsMultiTexture"},
    {"GL_NV_point_sprite", &fx::glSupportsNVPoint, "glSupportsNVPoint"},
    {"GL_NV_element_array", &fx::glSupportsNVA, "glSupportsNVA"},
    {"GL_ARB_vertex_buffer_object", &fx::glSupportsVBO, "glSupportsVBO"},
    {"GL_ARB_vertex_buffer_object", &fx::glVertexObjectSupport, "glVertexObjectSupport"},
    {"GL_ARB_vertex_blend", &fx::glSupportsVertexBlend, "glSupportsVertexBlend"},
    {nullptr, &fx::glComp1, "glComp1"},
};

// Read from GL itself, not through GLEW.
bool driver_lists(const char *extension) {
  const std::string list = " " + std::string(reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS))) + " ";
  return list.find(" " + std::string(extension) + " ") != std::string::npos;
}

}  // namespace

TEST_F(GLTest, BeforeInitEveryQueryIsZeroAndNoWrapperCalls) {
  for (const auto &q : queries) EXPECT_EQ((*q.fn)(), 0) << q.name;

  // The loader's variables are still empty: a call through one would crash.
  GLuint names[2] = {0, 0};
  const auto addr = reinterpret_cast<intptr_t>(names);
  rec::start();
  fx::glActiveTexUnit(GL_TEXTURE1);
  fx::glClientActiveTexUnit(GL_TEXTURE1);
  fx::glGenBuffersObj(2, addr);
  fx::glBindBufferObj(GL_ARRAY_BUFFER, 1);
  fx::glBufferDataObj(GL_ARRAY_BUFFER, 8, addr, GL_STATIC_DRAW);
  fx::glBufferSubDataObj(GL_ARRAY_BUFFER, 0, 4, addr);
  fx::glGetBufferParObj(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, addr);
  fx::glDeleteBuffersObj(2, addr);
  fx::glLockArrays(0, 4);
  fx::glUnlockArrays(0, 0);
  EXPECT_EQ(fx::glIsBufferObj(1), 0);
  EXPECT_EQ(fx::glMapBufferObj(GL_ARRAY_BUFFER, GL_READ_ONLY), 0);
  EXPECT_EQ(fx::glUnmapBufferObj(GL_ARRAY_BUFFER), 0);
  EXPECT_EQ(rec::take(), rec::Calls{});
  EXPECT_EQ(names[0], 0u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(ZintuLoader, InitWithoutAContextFailsAndLeavesEveryQueryZero) {
  EXPECT_EQ(fx::glInitExt(), 0);
  for (const auto &q : queries) EXPECT_EQ((*q.fn)(), 0) << q.name;
}

TEST_F(GLTest, AfterInitTheQueriesAnswerWhatTheDriverLists) {
  // llvmpipe offers compression and depth textures; the loader starts.
  EXPECT_EQ(fx::glInitExt(), 1);
  EXPECT_EQ(fx::glInitExt(), 1) << "every call starts the loader again";
  int ones = 0, zeros = 0;
  for (const auto &q : queries) {
    const int32_t expected = q.extension && driver_lists(q.extension) ? 1 : 0;
    EXPECT_EQ((*q.fn)(), expected) << q.name;
    (expected ? ones : zeros) += 1;
  }
  // llvmpipe lacks NV point sprites, NV element arrays and vertex blend, so
  // both answers are exercised.
  EXPECT_EQ(ones, 6);
  EXPECT_EQ(zeros, 4);
}

TEST(ZintuLoader, VertexObjectSupportIsTheSameFunctionAsSupportsVBO) {
  ASSERT_NE(fx::glSupportsVBO, nullptr);
  EXPECT_EQ(reinterpret_cast<void *>(fx::glVertexObjectSupport), reinterpret_cast<void *>(fx::glSupportsVBO));
}

TEST_F(GLTest, InitStartsTheLoaderThatOrvaneDrawsThrough) {
  ASSERT_EQ(fx::glInitExt(), 1);
  rec::wrap_loader();  // glewInit refilled the variables
  rec::start();
  fx::Render_Quad(10, 20, 30, 40);
  const rec::Calls coords = rec::only(rec::take(), {"glMultiTexCoord2f"});
  ASSERT_EQ(coords.size(), 12u) << "two units for each of the six vertices";
  EXPECT_EQ(coords[0], call("glMultiTexCoord2f", GL_TEXTURE0, 1.0f, 1.0f));
  EXPECT_EQ(coords[1], call("glMultiTexCoord2f", GL_TEXTURE1, 1.0f, 1.0f));

  // The last vertex left its coordinate on unit 1 as well.
  float st[4] = {};
  glActiveTexture(GL_TEXTURE1);
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, st);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(st[0], 1.0f);
  EXPECT_EQ(st[1], 0.0f);
}
