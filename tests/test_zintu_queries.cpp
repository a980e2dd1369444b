// ZintuFx: loader start-up and the capability queries, before and after
// glInitExt, and the loader it starts being the one OrvaneFx draws through.
#include <GL/glew.h>

#include <cstring>
#include <string>

#ifndef _WIN32
#  include <dlfcn.h>
#  include <sys/wait.h>
#  include <unistd.h>

#  include <cstdlib>
#endif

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

#ifndef _WIN32
// glewInit as the library calls it (the executable's definition comes first),
// with parts of what it found replaced afterwards: its answer and two flags,
// to see glInitExt on drivers llvmpipe is not, or the indexed extension list
// of a core profile, to see the library walk it.
namespace {

struct LoaderAnswer {
  bool flags = false;  // replace the answer and the two flags
  GLenum result = GLEW_OK;
  GLboolean compression = GL_TRUE, depth = GL_TRUE;
  bool watch_indexed = false;       // glGetStringi goes through indexed_entry
  bool no_stringi = false;          // the loader found no glGetStringi
  const char *first = nullptr;      // the indexed list's entry 0 instead of the driver's
  bool asked_past_the_end = false;  // an index at or past GL_NUM_EXTENSIONS was read
} loader_answer;

PFNGLGETSTRINGIPROC driver_stringi = nullptr;

const GLubyte *GLAPIENTRY indexed_entry(GLenum name, GLuint index) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  if (index >= static_cast<GLuint>(count)) loader_answer.asked_past_the_end = true;
  if (index == 0 && loader_answer.first != nullptr) return reinterpret_cast<const GLubyte *>(loader_answer.first);
  return driver_stringi(name, index);
}

}  // namespace

extern "C" GLenum GLEWAPIENTRY glewInit() {
  using Fn = GLenum (*)();
  static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glewInit"));
  GLenum result = real();
  if (loader_answer.watch_indexed && glGetStringi != nullptr) {
    driver_stringi = glGetStringi;
    glGetStringi = indexed_entry;
  }
  if (loader_answer.no_stringi) glGetStringi = nullptr;
  if (loader_answer.flags) {
    __GLEW_ARB_texture_compression = loader_answer.compression;
    __GLEW_ARB_depth_texture = loader_answer.depth;
    result = loader_answer.result;
  }
  return result;
}

// What the driver lists, set through Mesa's own extension override before a
// context exists. Mesa reads the override once, at its first context, so
// each case runs in a child process of its own. An unknown name is listed as
// given, which puts near misses of GL_NV_element_array (GLEW 2 has no flag for
// it, so the library searches the list itself) in a real driver's list.
namespace {

struct ListCase {
  const char *listed;   // MESA_EXTENSION_OVERRIDE
  const char *version;  // MESA_GL_VERSION_OVERRIDE: "3.3FC" gives a core profile
  const char *first;    // the indexed list's first entry, when replaced
  bool no_stringi;
  int32_t nva;
  int32_t init;  // a core profile lists neither compression nor depth textures
};

const ListCase list_cases[] = {
    {"+GL_NV_element_array", nullptr, nullptr, false, 1, 1},
    {"+GL_NV_element_array_extended", nullptr, nullptr, false, 0, 1},  // the name only begins an entry
    {"+XGL_NV_element_array", nullptr, nullptr, false, 0, 1},          // the name only ends an entry
    {"+GL_NV_element_array_extended +GL_NV_element_array", nullptr, nullptr, false, 1, 1},
    // Core profiles: only the indexed list.
    {"+GL_NV_element_array", "3.3FC", nullptr, false, 1, 0},
    {"+GL_NV_element_array_extended +XGL_NV_element_array", "3.3FC", nullptr, false, 0, 0},
    {"+GL_ARB_depth_texture", "3.3FC", "GL_NV_element_array", false, 1, 0},
    {"+GL_NV_element_array", "3.3FC", nullptr, true, 0, 0},  // nothing to walk it with
};

// Child's exit status: bit 0 glSupportsNVA, bit 1 the plain list was absent,
// bit 2 glInitExt's answer, bit 3 an index past the list was read; 64 when no
// context could be made.
int list_case_status(const ListCase &c) {
  const pid_t child = fork();
  if (child == 0) {
    setenv("MESA_EXTENSION_OVERRIDE", c.listed, 1);
    if (c.version) setenv("MESA_GL_VERSION_OVERRIDE", c.version, 1);
    if (!fxtest::make_context()) _exit(64);
    loader_answer.watch_indexed = true;
    loader_answer.first = c.first;
    loader_answer.no_stringi = c.no_stringi;
    const int init = fx::glInitExt();
    const int nva = fx::glSupportsNVA();
    const bool no_list = glGetString(GL_EXTENSIONS) == nullptr;
    _exit((nva & 1) | (no_list ? 2 : 0) | (init == 1 ? 4 : 0) | (loader_answer.asked_past_the_end ? 8 : 0));
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

TEST(ZintuLoader, ElementArrayIsAWholeEntryOfTheDriversList) {
  for (const auto &c : list_cases) {
    const std::string what = std::string(c.listed) + (c.version ? " (core)" : "") + (c.first ? " first" : "") +
                             (c.no_stringi ? " without glGetStringi" : "");
    const int status = list_case_status(c);
    ASSERT_GE(status, 0) << what;
    ASSERT_NE(status, 64) << "no context";
    EXPECT_EQ(status & 1, c.nva) << what;
    EXPECT_EQ((status & 2) != 0, c.version != nullptr) << what << ": core profiles offer only the indexed list";
    EXPECT_EQ((status & 4) != 0, c.init == 1) << what;
    EXPECT_EQ(status & 8, 0) << what << ": read past the indexed list";
  }
}

TEST_F(GLTest, InitAnswersForCompressionOrDepthOnceTheLoaderStarted) {
  struct Case {
    GLenum result;
    GLboolean compression, depth;
    int32_t init, vv;
  };
  const Case cases[] = {
      {GLEW_OK, GL_TRUE, GL_FALSE, 1, 0},
      {GLEW_OK, GL_FALSE, GL_TRUE, 1, 1},
      {GLEW_OK, GL_FALSE, GL_FALSE, 0, 0},  // started, but neither feature
      {GLEW_ERROR_NO_GL_VERSION, GL_TRUE, GL_TRUE, 0, 1},
      // What Debian's GLEW says without a GLX display; there is one here and
      // no EGL context, so the loader did not start.
      {GLEW_ERROR_NO_GLX_DISPLAY, GL_TRUE, GL_TRUE, 0, 1},
  };
  loader_answer.flags = true;
  for (const auto &c : cases) {
    loader_answer.result = c.result;
    loader_answer.compression = c.compression;
    loader_answer.depth = c.depth;
    EXPECT_EQ(fx::glInitExt(), c.init) << "glewInit " << c.result << ", " << int(c.compression) << int(c.depth);
    EXPECT_EQ(fx::vv(), c.vv);
  }
  loader_answer.flags = false;
}
#endif
