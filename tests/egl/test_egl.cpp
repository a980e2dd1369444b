// Both libraries in an EGL context with no X server: Mesa's surfaceless
// platform, drawing into a framebuffer object. DISPLAY is removed before
// anything runs, so GLX has no display to find. Each test runs in a process
// of its own. Built twice: linked to libEGL, and (EGL_OPENED_BY_HOST) with
// libEGL opened by dlopen with RTLD_LOCAL, as toolkits that pick their
// platform at run time open it, so its symbols are not in the global scope.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glew.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#ifdef EGL_OPENED_BY_HOST
namespace {
void *const egl_library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
template <class F>
F *egl_function(const char *name) {
  return reinterpret_cast<F *>(egl_library != nullptr ? dlsym(egl_library, name) : nullptr);
}
}  // namespace
#  define EGL(name) (egl_function<decltype(::name)>(#  name))
#else
#  define EGL(name) name
#endif

#include "fx.h"
#include "held.h"
#include "texture_images.h"

using namespace texture_test;

namespace {

constexpr int kSize = 64;

// A current EGL context and a complete framebuffer object of kSize x kSize
// (the surfaceless default framebuffer draws nothing). The framebuffer is
// made once GLEW has its entry points, by attach_framebuffer().
class EglTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
#ifdef EGL_OPENED_BY_HOST
    ASSERT_EQ(dlsym(RTLD_DEFAULT, "eglGetCurrentContext"), nullptr) << "EGL must not be in the global scope";
#endif
    auto get_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(EGL(eglGetProcAddress)("eglGetPlatformDisplayEXT"));
    ASSERT_NE(get_display, nullptr);
    display_ = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    ASSERT_NE(display_, EGL_NO_DISPLAY);
    EGLint major = 0, minor = 0, count = 0;
    ASSERT_TRUE(EGL(eglInitialize)(display_, &major, &minor));
    ASSERT_TRUE(EGL(eglBindAPI)(EGL_OPENGL_API));
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    ASSERT_TRUE(EGL(eglChooseConfig)(display_, attributes, &config, 1, &count));
    ASSERT_EQ(count, 1);
    context_ = EGL(eglCreateContext)(display_, config, EGL_NO_CONTEXT, nullptr);
    ASSERT_NE(context_, EGL_NO_CONTEXT);
    ASSERT_TRUE(EGL(eglMakeCurrent)(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_));
  }
  void TearDown() override {
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    if (renderbuffer_ != 0) glDeleteRenderbuffers(1, &renderbuffer_);
    if (display_ == EGL_NO_DISPLAY) return;
    EGL(eglMakeCurrent)(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) EGL(eglDestroyContext)(display_, context_);
  }
  void attach_framebuffer() {
    ASSERT_NE(glGenFramebuffers, nullptr) << "GLEW's entry points";
    glGenRenderbuffers(1, &renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, kSize, kSize);
  }

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  GLuint framebuffer_ = 0, renderbuffer_ = 0;
};

Rgba8 pixel(int x, int y) {
  Rgba8 p{};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
  return p;
}

}  // namespace

// The case the libraries answer for: GLEW itself reports that it found no GLX
// display, although the context is current.
TEST_F(EglTest, GlewAloneReportsNoGlxDisplay) {
  EXPECT_EQ(glewInit(), static_cast<GLenum>(GLEW_ERROR_NO_GLX_DISPLAY));
  EXPECT_NE(glGetString(GL_VERSION), nullptr);
}

TEST_F(EglTest, InitExtStartsTheLoaderAndTheQueriesAnswer) {
  EXPECT_EQ(fx::glSupportsMultiTexture(), 0) << "before glInitExt";
  EXPECT_EQ(fx::glInitExt(), 1) << "llvmpipe offers texture compression";
  // Mesa's llvmpipe, as under GLX.
  const struct {
    const char *what;
    int32_t (*query)();
    int32_t expected;
  } queries[] = {
      {"vv", fx::vv, 1},
      {"glSupportsS3TC", fx::glSupportsS3TC, 1},
      {"glSupportsNiceMip", fx::glSupportsNiceMip, 1},
      {"glSupportsMultiTexture", fx::glSupportsMultiTexture, 1},
      {"glSupportsNVPoint", fx::glSupportsNVPoint, 0},
      {"glSupportsNVA", fx::glSupportsNVA, 0},
      {"glSupportsVBO", fx::glSupportsVBO, 1},
      {"glVertexObjectSupport", fx::glVertexObjectSupport, 1},
      {"glSupportsVertexBlend", fx::glSupportsVertexBlend, 0},
      {"glComp1", fx::glComp1, 0},
  };
  for (const auto &q : queries) EXPECT_EQ(q.query(), q.expected) << q.what;
  // A forwarding wrapper reaches the driver.
  GLuint buffer = 0;
  fx::glGenBuffersObj(1, reinterpret_cast<intptr_t>(&buffer));
  fx::glBindBufferObj(GL_ARRAY_BUFFER, buffer);
  EXPECT_EQ(fx::glIsBufferObj(buffer), 1);
  fx::glBindBufferObj(GL_ARRAY_BUFFER, 0);
  fx::glDeleteBuffersObj(1, reinterpret_cast<intptr_t>(&buffer));
}

// A loaded picture drawn upright with Render_QuadFast into the framebuffer
// object: the host's top-left quarter shows the picture's top-left pixel.
TEST_F(EglTest, TexturedQuadIntoAFramebufferObject) {
  ASSERT_EQ(fx::glInitExt(), 1);
  attach_framebuffer();
  fx::Texture_InitSystem();
  constexpr Rgba8 A{200, 10, 10, 255}, B{10, 200, 10, 255}, C{10, 10, 200, 255}, D{200, 200, 10, 255};
  ImageDir dir;
  const std::string file = dir.save(bitmap_of(2, 2, 24, {A, B, C, D}), FIF_PNG, "abcd.png");
  const ofx_handle t = fxtest::held(fx::Texture_Load(file.c_str()));
  ASSERT_NE(t, 0);
  fx::Texture_Filter(t, 0);

  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kSize, -kSize, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  fx::Texture_Activate(t, 0);
  fx::Render_Begin();
  fx::Render_QuadFast(0, 0, kSize, kSize);
  fx::Render_End();
  fx::Texture_Off(t, 0);
  glFinish();

  // Window y grows upward: host row 16 is window row kSize - 1 - 16.
  const struct {
    int host_x, host_y;
    Rgba8 expected;
  } probes[] = {{16, 16, A}, {48, 16, B}, {16, 48, C}, {48, 48, D}};
  for (const auto &p : probes) {
    const Rgba8 got = pixel(p.host_x, kSize - 1 - p.host_y);
    EXPECT_EQ(got, p.expected) << "host pixel " << p.host_x << ", " << p.host_y;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

int main(int argc, char **argv) {
  // No X server: GLX must not find one even where the caller has a display.
  unsetenv("DISPLAY");
  ::testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests) && !fx::load()) return 2;
  return RUN_ALL_TESTS();
}
