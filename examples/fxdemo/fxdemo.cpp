// fxdemo: a host program for OrvaneFx and ZintuFx. It does what the
// product's hosts do: owns the window, the GL context and the frame loop,
// loads both libraries at run time and calls them only through the exports
// it bound by name (fx_api.cpp). The scene is in scene.cpp.
//
//   fxdemo [--frames N] [--seconds S] [--size WxH] [--out DIR] [--every K]
//          [--assets DIR] [--no-vsync] [--heap-every K]
//
// Exit status: 0 success, 1 bad arguments, 2 a library or export cannot be
// loaded, 3 no window or GL context (or the context lacks multitexture),
// 4 an asset cannot be loaded, 5 a screenshot cannot be written.
#include <GLFW/glfw3.h>
#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#  include <malloc.h>
#endif

#include "fx_api.h"
#include "scene.h"

#ifndef GL_BGR
#  define GL_BGR 0x80E0
#endif

namespace {

struct Options {
  long frames = 0;     // 0: no limit
  double seconds = 0;  // 0: no limit
  int width = 1280, height = 720;
  std::string out;  // screenshots go here when set
  int every = 30;
  std::string assets;
  bool vsync = true;
  long heap_every = 0;  // 0: no heap reports
};

void usage(FILE *f) {
  std::fprintf(f,
               "usage: fxdemo [options]\n"
               "  --frames N     stop after N frames\n"
               "  --seconds S    stop after S seconds\n"
               "  --size WxH     window size (default 1280x720)\n"
               "  --out DIR      save PNG screenshots into DIR: every K frames and the last\n"
               "  --every K      screenshot interval in frames (default 30)\n"
               "  --assets DIR   where the sprites are (default: next to the program, then the source tree)\n"
               "  --no-vsync     do not wait for the display between frames\n"
               "  --heap-every K print the heap in use every K frames (glibc only)\n"
               "Without --frames or --seconds it runs until the window is closed (Esc).\n");
}

bool parse(int argc, char **argv, Options &o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
    const char *v = nullptr;
    if (a == "--help" || a == "-h") {
      usage(stdout);
      std::exit(0);
    } else if (a == "--no-vsync") {
      o.vsync = false;
    } else if (a == "--frames" && (v = value())) {
      o.frames = std::atol(v);
      if (o.frames <= 0) return false;
    } else if (a == "--seconds" && (v = value())) {
      o.seconds = std::atof(v);
      if (o.seconds <= 0) return false;
    } else if (a == "--size" && (v = value())) {
      if (std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width < 64 || o.height < 64) return false;
    } else if (a == "--out" && (v = value())) {
      o.out = v;
    } else if (a == "--every" && (v = value())) {
      o.every = std::atoi(v);
      if (o.every <= 0) return false;
    } else if (a == "--assets" && (v = value())) {
      o.assets = v;
    } else if (a == "--heap-every" && (v = value())) {
      o.heap_every = std::atol(v);
      if (o.heap_every <= 0) return false;
    } else {
      std::fprintf(stderr, "fxdemo: bad argument '%s'\n", a.c_str());
      return false;
    }
  }
  return true;
}

// The bytes the process holds from malloc, in chunks and in mappings of
// their own; what a soak judges, as resident memory also moves with the
// allocator's arenas and the driver's caches. -1 without glibc.
long long heap_in_use() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  const struct mallinfo2 m = mallinfo2();
  return static_cast<long long>(m.uordblks + m.hblkhd);
#else
  return -1;
#endif
}

std::string find_assets(const Options &o, const char *argv0) {
  auto has = [](const std::string &d) { return std::filesystem::exists(d + "/spark.png"); };
  if (!o.assets.empty()) return o.assets + "/";
  const std::string beside = executable_dir(argv0) + "fxdemo-assets";
  if (has(beside)) return beside + "/";
#ifdef FXDEMO_SOURCE_ASSETS
  return std::string(FXDEMO_SOURCE_ASSETS) + "/";
#else
  return beside + "/";
#endif
}

// Reads the back buffer (the frame just drawn) and writes it as a PNG.
bool save_frame(const std::string &path, int w, int h) {
  FIBITMAP *bmp = FreeImage_Allocate(w, h, 24);
  if (!bmp) return false;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);  // FreeImage rows are padded to 4 bytes, bottom row first, as GL reads them
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, FI_RGBA_RED == 2 ? GL_BGR : GL_RGB, GL_UNSIGNED_BYTE, FreeImage_GetBits(bmp));
  const bool ok = FreeImage_Save(FIF_PNG, bmp, path.c_str(), PNG_Z_DEFAULT_COMPRESSION) != 0;
  FreeImage_Unload(bmp);
  if (!ok) std::fprintf(stderr, "fxdemo: cannot write %s\n", path.c_str());
  return ok;
}

void print_capabilities(int init_result) {
  std::printf("fxdemo: GL %s | %s\n", reinterpret_cast<const char *>(glGetString(GL_VERSION)),
              reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
  std::printf(
      "fxdemo: glInitExt %d | depth textures (vv) %d | S3TC %d | generate mipmap %d | multitexture %d |"
      " NV point sprite %d | NV element array %d | VBO %d (glVertexObjectSupport %d) | vertex blend %d |"
      " glComp1 %d | speed %d\n",
      init_result, zfx.vv(), zfx.glSupportsS3TC(), zfx.glSupportsNiceMip(), zfx.glSupportsMultiTexture(),
      zfx.glSupportsNVPoint(), zfx.glSupportsNVA(), zfx.glSupportsVBO(), zfx.glVertexObjectSupport(),
      zfx.glSupportsVertexBlend(), zfx.glComp1(), zfx.speed());
}

}  // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
  // msvcrt has no line buffering: its _IOLBF buffers fully and, without a
  // size, is refused. Unbuffered keeps the reports live through a pipe.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
#else
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
#endif
  Options opt;
  if (!parse(argc, argv, opt)) {
    usage(stderr);
    return 1;
  }
  if (!load_libraries(argv[0])) return 2;

  // 1. The host's window and GL context, current on this thread.
  if (!glfwInit()) {
    std::fprintf(stderr, "fxdemo: cannot start GLFW (no display?)\n");
    return 3;
  }
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  GLFWwindow *window = glfwCreateWindow(opt.width, opt.height, "OrvaneFx demo", nullptr, nullptr);
  if (!window) {
    std::fprintf(stderr, "fxdemo: cannot create a %dx%d window with a GL context\n", opt.width, opt.height);
    glfwTerminate();
    return 3;
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(opt.vsync ? 1 : 0);

  // 2. The extension loader, through ZintuFx; 3. the texture system.
  const int init = zfx.glInitExt();
  print_capabilities(init);
  if (zfx.glSupportsMultiTexture() != 1) {
    std::fprintf(stderr, "fxdemo: the GL context offers no multitexture (or the loader did not start)\n");
    glfwTerminate();
    return 3;
  }
  ofx.Texture_InitSystem();

  // 4. Textures, particle kinds, meshes.
  FreeImage_Initialise(FALSE);
  Scene scene;
  const std::string assets = find_assets(opt, argv[0]);
  if (!scene.init(assets)) {
    glfwTerminate();
    return 4;
  }
  if (!opt.out.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(opt.out, ec);
  }

  HudTiming timing;
  FrameStats stats;
  long frames = 0, spawned = 0, refused = 0, tested = 0, culled = 0;
  int peak_alive = 0, screenshots = 0, status = 0;
  double busy = 0;  // time spent on frames (drawing and swapping), screenshots excluded
  double second_busy = 0, second_min = 1e9, second_max = 0;
  long second_frames = 0;
  const double start = glfwGetTime();
  double next_report = start + 1.0;
  std::vector<float> last_second;

  while (!glfwWindowShouldClose(window)) {
    const double t0 = glfwGetTime();
    int w = 0, h = 0;
    glfwGetFramebufferSize(window, &w, &h);
    if (w <= 0 || h <= 0) w = opt.width, h = opt.height;
    stats = FrameStats{};
    scene.frame(static_cast<int>(frames), w, h, timing, stats);
    const double t1 = glfwGetTime();

    ++frames;
    const bool last = (opt.frames && frames >= opt.frames) || (opt.seconds > 0 && t1 - start >= opt.seconds);
    double shot = 0;
    if (!opt.out.empty() && (frames % opt.every == 0 || last)) {
      char name[64];
      std::snprintf(name, sizeof name, "/frame_%05ld.png", frames);
      if (!save_frame(opt.out + name, w, h)) {
        status = 5;
        break;
      }
      ++screenshots;
      shot = glfwGetTime() - t1;
    }
    glfwSwapBuffers(window);
    glfwPollEvents();
    if (glfwGetKey(window, GLFW_KEY_ESCAPE) == GLFW_PRESS) glfwSetWindowShouldClose(window, 1);

    const double ms = (glfwGetTime() - t0 - shot) * 1000.0;
    busy += ms / 1000.0;
    timing.frame_ms.push_back(static_cast<float>(ms));
    if (timing.frame_ms.size() > 240) timing.frame_ms.erase(timing.frame_ms.begin(), timing.frame_ms.begin() + 120);
    last_second.push_back(static_cast<float>(ms));
    spawned += stats.spawned;
    refused += stats.spawn_refused;
    tested += stats.inside + stats.intersecting + stats.outside;
    culled += stats.outside;
    peak_alive = std::max(peak_alive, stats.alive);
    second_busy += ms, second_min = std::min(second_min, ms), second_max = std::max(second_max, ms);
    ++second_frames;

    const double now = glfwGetTime();
    if (now >= next_report || last) {
      const double mean = second_busy / second_frames;
      timing.mean_ms = static_cast<float>(mean);
      std::printf(
          "fxdemo: %5.1f s  %3ld frames  frame %6.2f ms (min %.2f, max %.2f)  particles %5d alive"
          "  objects %d inside, %d intersecting, %d culled  labels %d\n",
          now - start, second_frames, mean, second_min, second_max, stats.alive, stats.inside, stats.intersecting,
          stats.outside, stats.labels);
      second_busy = 0, second_min = 1e9, second_max = 0, second_frames = 0;
      next_report = now + 1.0;
    }
    if (opt.heap_every && frames % opt.heap_every == 0)
      std::printf("fxdemo: heap at frame %ld: %lld bytes in use\n", frames, heap_in_use());
    if (last) break;
  }

  const double elapsed = glfwGetTime() - start;
  if (frames > 0)
    std::printf(
        "fxdemo: done: %ld frames in %.2f s, %.2f ms a frame (%.1f fps), %ld particles spawned (%ld refused),"
        " peak %d alive, %ld objects tested, %ld culled, %d screenshot%s%s%s\n",
        frames, elapsed, 1000.0 * busy / frames, frames / busy, spawned, refused, peak_alive, tested, culled,
        screenshots, screenshots == 1 ? "" : "s", opt.out.empty() ? "" : " in ", opt.out.c_str());
  glfwDestroyWindow(window);
  glfwTerminate();
  FreeImage_DeInitialise();
  return status;
}
