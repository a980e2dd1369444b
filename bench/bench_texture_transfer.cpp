// Texture transfers against the bare GL calls they make, for context (no
// goal): what Texture_Upload and Texture_Grab cost a host beyond the driver's
// own work, at 1024 x 1024 and 2048 x 2048.
//
// Upload: Texture_Upload of a Texture_Create2D texture whose buffer the host
// filled, against glTexImage2D (RGBA, unsigned bytes) of a host buffer of the
// same size and contents into a texture of the host's, with the same enable
// and bind around it. Grab: Texture_Grab at (0, 0) against glCopyTexImage2D
// (RGB) of the same rectangle, from a framebuffer object large enough for
// both sizes. Each side ends with glFinish; each is checked once to leave the
// same level 0. Needs an X display (Mesa's llvmpipe under Xvfb).
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "bench_support.h"
#include "fx.h"
#include "gl_window.h"

namespace {

constexpr int kLargest = 2048;

// The head of the library's texture record, in declaration order: where
// Texture_Create2D keeps the buffer Texture_Upload sends.
struct TextureHead {
  uint32_t glTexture;
  int32_t width, height, blend, filter;
  float colorScale;
  uint8_t *pixels;
  uint8_t *uploadPixels;
};

bool start() {
  static int state = 0;  // 0 not tried, 1 ready, 2 failed
  if (state != 0) return state == 1;
  state = 2;
  if (!fxtest::make_context() || fxtest::start_glew() != 0 || glGenFramebuffers == nullptr) return false;
  // The window is smaller than the largest texture: grab from a framebuffer
  // object of that size instead, two colours so that a copy of the wrong
  // rectangle shows.
  GLuint fbo = 0, colour = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kLargest, kLargest);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  glViewport(0, 0, kLargest, kLargest);
  glClearColor(0.8f, 0.2f, 0.1f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(100, 300, 700, 900);
  glClearColor(0.1f, 0.3f, 0.9f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  state = 1;
  return true;
}

std::vector<uint8_t> level0(GLuint name, int side, GLenum format) {
  std::vector<uint8_t> out(size_t(side) * side * (format == GL_RGB ? 3 : 4));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

// One texture of each side for each party, kept for the process: the
// benchmark library calls a benchmark several times, and the library's
// textures are never freed.
ofx_handle library_texture(int side) {
  static std::map<int, ofx_handle> made;
  ofx_handle &t = made[side];
  if (t == 0) t = fx::Texture_Create2D(static_cast<float>(side), static_cast<float>(side));
  return t;
}

GLuint host_texture(int side) {
  static std::map<int, GLuint> made;
  GLuint &name = made[side];
  if (name != 0) return name;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

// A picture-like pattern rather than zeros: untouched pages would all read
// the same zero page and flatter whichever side had them.
void fill(uint8_t *p, int side) {
  for (size_t i = 0, n = size_t(side) * side * 4; i < n; ++i) p[i] = static_cast<uint8_t>((i * 7) ^ (i >> 11));
}

void BM_Upload(benchmark::State &state) {
  const int side = static_cast<int>(state.range(0));
  if (!start()) {
    state.SkipWithError("no GL context with framebuffer objects (is DISPLAY set?)");
    return;
  }
  const ofx_handle t = library_texture(side);
  const TextureHead *head = reinterpret_cast<const TextureHead *>(t);
  if (t == 0 || head->uploadPixels == nullptr) {
    state.SkipWithError("Texture_Create2D made no upload buffer");
    return;
  }
  fill(head->uploadPixels, side);
  std::vector<uint8_t> pixels(size_t(side) * side * 4);
  fill(pixels.data(), side);
  const GLuint name = host_texture(side);
  auto library = [&] {
    fx::Texture_Upload(t);
    glFinish();
  };
  auto bare = [&] {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glFinish();
  };
  library();
  bare();
  if (level0(head->glTexture, side, GL_RGBA) != pixels || level0(name, side, GL_RGBA) != pixels) {
    state.SkipWithError("the uploads do not leave the same level 0");
    return;
  }
  bench::compare(state, library, bare);
  state.counters["bytes"] = static_cast<double>(pixels.size());
}

void BM_Grab(benchmark::State &state) {
  const int side = static_cast<int>(state.range(0));
  if (!start()) {
    state.SkipWithError("no GL context with framebuffer objects (is DISPLAY set?)");
    return;
  }
  const ofx_handle t = library_texture(side);
  if (t == 0) {
    state.SkipWithError("Texture_Create2D failed");
    return;
  }
  const GLuint lib_name = reinterpret_cast<const TextureHead *>(t)->glTexture;
  const GLuint name = host_texture(side);
  auto library = [&] {
    fx::Texture_Grab(t, 0, 0);
    glFinish();
  };
  auto bare = [&] {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, side, side, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glFinish();
  };
  library();
  bare();
  const std::vector<uint8_t> grabbed = level0(lib_name, side, GL_RGB);
  std::vector<uint8_t> frame(size_t(side) * side * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, side, side, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
  if (grabbed != frame || level0(name, side, GL_RGB) != frame) {
    state.SkipWithError("the copies do not leave the frame's pixels in level 0");
    return;
  }
  bench::compare(state, library, bare);
}

BENCHMARK(BM_Upload)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grab)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (!fx::load() || fx::Texture_Upload == nullptr || fx::Texture_Grab == nullptr) {
    std::fprintf(stderr, "bench_texture_transfer: the libraries could not be loaded\n");
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
