// Texture_Load end to end against FreeImage_Load of the same file, measured
// side by side in one run (the two alternate in every iteration), for
// photo-like pictures written at start: JPEG (RGB) and PNG (RGB and RGBA) at
// 1024 x 1024 and 2048 x 2048, and JPEG and PNG at 1000 x 700, a size GLU
// rescales. Texture_Load does more than decode: it checks the file first,
// converts the pixels, uploads level 0 and has GLU build the mipmap chain,
// so each row's goal says how much that may add to the decode. The
// BM_LoadBesideHost rows compare it with the same texture made by the host's
// own FreeImage and GLU code.
//
// After the rows, the stages of one load are printed per file (median of a
// few loads, in milliseconds): the library's own steps, compiled in from its
// sources and called in the loader's order, each timed on its own.
#include <FreeImage.h>
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "fx.h"
#include "gl_window.h"
#include "texture/formats/table.h"
#include "texture/freeimage_format.h"
#include "texture/image.h"
#include "texture/mipmaps.h"
#include "texture/texture.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct Case {
  const char *name;
  FREE_IMAGE_FORMAT format;
  int width, height, bpp;
  std::string file;
};

std::vector<Case> &cases() {
  static std::vector<Case> all = {
      {"jpeg_1024_rgb", FIF_JPEG, 1024, 1024, 24, {}},    {"jpeg_2048_rgb", FIF_JPEG, 2048, 2048, 24, {}},
      {"jpeg_1000x700_rgb", FIF_JPEG, 1000, 700, 24, {}}, {"png_1024_rgb", FIF_PNG, 1024, 1024, 24, {}},
      {"png_1024_rgba", FIF_PNG, 1024, 1024, 32, {}},     {"png_2048_rgb", FIF_PNG, 2048, 2048, 24, {}},
      {"png_2048_rgba", FIF_PNG, 2048, 2048, 32, {}},     {"png_1000x700_rgb", FIF_PNG, 1000, 700, 24, {}},
  };
  return all;
}

// A photograph's kind of content: smooth gradients, detail at every scale
// (octaves of value noise, each twice as fine and 0.6 times as strong as the
// last, shared by the channels with a tint of their own) and a grain of a few
// levels; alpha a soft vignette. Fixed seed: every run writes the same files.
void paint(FIBITMAP *dib, int width, int height, int bpp) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> uniform(-1, 1);
  constexpr int kOctaves = 6;
  struct Grid {
    int cells;
    std::vector<float> v;
  };
  std::vector<Grid> grids;
  for (int o = 0, cells = 4; o < kOctaves; ++o, cells *= 2) {
    Grid g{cells, std::vector<float>(size_t(cells + 1) * (cells + 1))};
    for (float &x : g.v) x = uniform(rng);
    grids.push_back(std::move(g));
  }
  auto noise = [&](float u, float v) {
    float sum = 0, strength = 60;
    for (const Grid &g : grids) {
      const float x = u * g.cells, y = v * g.cells;
      const int ix = std::min(static_cast<int>(x), g.cells - 1), iy = std::min(static_cast<int>(y), g.cells - 1);
      const float fx = x - ix, fy = y - iy;
      const float *r0 = &g.v[size_t(iy) * (g.cells + 1) + ix], *r1 = r0 + g.cells + 1;
      sum += strength * ((r0[0] * (1 - fx) + r0[1] * fx) * (1 - fy) + (r1[0] * (1 - fx) + r1[1] * fx) * fy);
      strength *= 0.6f;
    }
    return sum;
  };
  auto byte = [](float v) { return static_cast<BYTE>(std::clamp(v, 0.0f, 255.0f)); };
  for (int y = 0; y < height; ++y) {
    BYTE *line = FreeImage_GetScanLine(dib, y);
    const float v = (y + 0.5f) / height;
    for (int x = 0; x < width; ++x) {
      const float u = (x + 0.5f) / width;
      const float n = noise(u, v);
      const float grain = static_cast<float>(rng() % 5) - 2;
      BYTE *p = line + x * (bpp / 8);
      p[FI_RGBA_RED] = byte(60 + 120 * u + n + grain);
      p[FI_RGBA_GREEN] = byte(90 + 80 * v + 0.8f * n + grain);
      p[FI_RGBA_BLUE] = byte(150 - 70 * u * v + 0.6f * n + grain);
      if (bpp == 32) {
        const float d = std::hypot(u - 0.5f, v - 0.5f);
        p[FI_RGBA_ALPHA] = byte(255 - 300 * d * d + 0.3f * n);
      }
    }
  }
}

std::string write_file(const Case &c, const std::filesystem::path &dir) {
  FIBITMAP *dib = FreeImage_Allocate(c.width, c.height, c.bpp);
  paint(dib, c.width, c.height, c.bpp);
  const std::string path = (dir / (std::string(c.name) + (c.format == FIF_JPEG ? ".jpg" : ".png"))).string();
  const bool saved = FreeImage_Save(c.format, dib, path.c_str(), 0) != 0;
  FreeImage_Unload(dib);
  return saved ? path : std::string();
}

// One Texture_Load, then everything it made is given back, the record too
// (the library makes records with new): the library never releases a
// texture, and a benchmark that kept them would measure a growing process,
// or, keeping only the records, one whose heap they split.
bool library_load(const Case &c) {
  const ofx_handle t = fx::Texture_Load(c.file.c_str());
  if (t == 0) return false;
  auto *texture = reinterpret_cast<ofx::Texture *>(t);
  glDeleteTextures(1, &texture->glTexture);
  std::free(texture->pixels);
  delete texture;
  return true;
}

bool freeimage_load(const Case &c) {
  FIBITMAP *dib = FreeImage_Load(c.format, c.file.c_str(), 0);
  benchmark::DoNotOptimize(dib);
  if (dib == nullptr) return false;
  FreeImage_Unload(dib);
  return true;
}

// What a host that loads with FreeImage and GLU itself writes to make the
// same texture, and no more: the file's bitmap in 32 bits (a 32-bit one as
// it is), then one gluBuild2DMipmaps straight from FreeImage's BGRA rows
// (GL takes that order, and GLU rescales sizes that are not its power of
// two), in a new texture. Level 0 is uploaded once, by GLU; FreeImage's rows
// are 4-byte aligned, which GL's default unpack alignment already reads.
// `check`, when given, is called with the texture still bound and the
// bitmap GLU was given.
template <class Check>
bool host_gl_load(const Case &c, Check &&check) {
  FIBITMAP *dib = FreeImage_Load(c.format, c.file.c_str(), 0);
  if (dib == nullptr) return false;
  FIBITMAP *bits = FreeImage_GetBPP(dib) == 32 ? dib : FreeImage_ConvertTo32Bits(dib);
  bool built = false;
  if (bits != nullptr) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    built = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, static_cast<GLint>(FreeImage_GetWidth(bits)),
                              static_cast<GLint>(FreeImage_GetHeight(bits)), GL_BGRA, GL_UNSIGNED_BYTE,
                              FreeImage_GetBits(bits)) == 0;
    built = built && check(bits);
    glDeleteTextures(1, &name);
    if (bits != dib) FreeImage_Unload(bits);
  }
  FreeImage_Unload(dib);
  return built;
}

bool host_gl_load(const Case &c) {
  return host_gl_load(c, [](FIBITMAP *) { return true; });
}

GLint bound_level0(GLenum what) {
  GLint v = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &v);
  return v;
}

// Level 0 of the bound texture as RGBA bytes.
std::vector<uint8_t> bound_texels(GLint width, GLint height) {
  std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

// Whether the host's texture is the library's, pixel for pixel, before
// either is timed: the library's client copy is the host's bitmap turned
// by 180 degrees (its row y is the bitmap's scanline h - 1 - y, read from
// the right), with alpha 0 for pure black and 255 for every other colour;
// GL holds the same level-0 size for both; and where GLU rescales nothing,
// level 0 itself matches the same way.
bool same_texture_as_host(const Case &c) {
  const ofx_handle handle = fx::Texture_Load(c.file.c_str());
  if (handle == 0) return false;
  auto *t = reinterpret_cast<ofx::Texture *>(handle);
  glBindTexture(GL_TEXTURE_2D, t->glTexture);
  const GLint lib_w = bound_level0(GL_TEXTURE_WIDTH), lib_h = bound_level0(GL_TEXTURE_HEIGHT);
  const bool pow2 = lib_w == t->width && lib_h == t->height;
  const std::vector<uint8_t> lib_texels = pow2 ? bound_texels(lib_w, lib_h) : std::vector<uint8_t>();
  const auto turned = [&](const uint8_t *lib, const uint8_t *bgra_rows, size_t pitch, bool rgba_order) {
    const size_t w = size_t(t->width), h = size_t(t->height);
    for (size_t y = 0; y < h; ++y) {
      for (size_t x = 0; x < w; ++x) {
        const uint8_t *l = lib + 4 * (y * w + x);
        const uint8_t *p = bgra_rows + (h - 1 - y) * pitch + 4 * (w - 1 - x);
        const uint8_t r = rgba_order ? p[0] : p[FI_RGBA_RED], g = rgba_order ? p[1] : p[FI_RGBA_GREEN],
                      b = rgba_order ? p[2] : p[FI_RGBA_BLUE];
        if (l[0] != r || l[1] != g || l[2] != b || l[3] != ((r | g | b) == 0 ? 0 : 255)) return false;
      }
    }
    return true;
  };
  const bool same = host_gl_load(c, [&](FIBITMAP *bits) {
    if (FreeImage_GetWidth(bits) != unsigned(t->width) || FreeImage_GetHeight(bits) != unsigned(t->height) ||
        bound_level0(GL_TEXTURE_WIDTH) != lib_w || bound_level0(GL_TEXTURE_HEIGHT) != lib_h)
      return false;
    if (!turned(t->pixels, FreeImage_GetBits(bits), FreeImage_GetPitch(bits), false)) return false;
    if (!pow2) return true;
    const std::vector<uint8_t> host_texels = bound_texels(lib_w, lib_h);
    return turned(lib_texels.data(), host_texels.data(), size_t(lib_w) * 4, true);
  });
  glDeleteTextures(1, &t->glTexture);
  std::free(t->pixels);
  delete t;
  return same;
}

// Pages the process has touched for the first time so far: fresh memory
// costs a fault per page, a large share of a load where nothing is reused.
long page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void BM_Load(benchmark::State &state, const Case *c) {
  long lib_faults = 0, ref_faults = 0;
  const bench::Times t = bench::alternate(
      state,
      [&] {
        const long f0 = page_faults();
        if (!library_load(*c)) state.SkipWithError("Texture_Load returned 0");
        lib_faults += page_faults() - f0;
      },
      [&] {
        const long f0 = page_faults();
        if (!freeimage_load(*c)) state.SkipWithError("FreeImage_Load returned no bitmap");
        ref_faults += page_faults() - f0;
      });
  bench::report(state, t);
  const double n = static_cast<double>(state.iterations());
  if (n <= 0) return;
  state.counters["lib_faults"] = static_cast<double>(lib_faults) / n;
  state.counters["ref_faults"] = static_cast<double>(ref_faults) / n;
}

// Texture_Load beside the host's own FreeImage and GLU code for the same
// texture: what the library costs over doing the same work by hand.
void BM_LoadBesideHost(benchmark::State &state, const Case *c) {
  if (!same_texture_as_host(*c)) {
    state.SkipWithError("the host's texture is not the library's");
    return;
  }
  bench::compare(
      state,
      [&] {
        if (!library_load(*c)) state.SkipWithError("Texture_Load returned 0");
      },
      [&] {
        if (!host_gl_load(*c)) state.SkipWithError("the host's texture could not be made");
      },
      1, "");
}

// The loader's steps, as image_load.cpp takes them.
struct Stages {
  double read, decode, convert, level0, glu, check;
};

double ms_since(clock_type::time_point t0) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

bool one_load_in_stages(const Case &c, Stages &s) {
  using namespace ofx::texture;
  auto t0 = clock_type::now();
  const ImageFormat format = image_format(FreeImage_GetFIFFromFilename(c.file.c_str()));
  const FormatRow *row = format_row(format);
  FileBytes file;
  Plan plan;
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  if (row == nullptr || row->refused() || !read_regular_file(c.file.c_str(), file) ||
      !plan_image(format, Bytes{file.data, file.size}, plan) || !within_budget(plan, max))
    return false;
  s.read = ms_since(t0);

  t0 = clock_type::now();
  uint8_t *data = plan.rewritten ? plan.bytes.data() : file.data;
  const size_t size = plan.rewritten ? plan.bytes.size() : file.size;
  FIMEMORY *stream = FreeImage_OpenMemory(data, static_cast<DWORD>(size));
  FIBITMAP *bitmap = FreeImage_LoadFromMemory(freeimage_format(plan.decode_as), stream, 0);
  FreeImage_CloseMemory(stream);
  if (bitmap == nullptr) return false;
  s.decode = ms_since(t0);

  t0 = clock_type::now();
  uint8_t *pixels = convert_bitmap(bitmap, plan.width, plan.height);
  FreeImage_Unload(bitmap);
  if (pixels == nullptr) return false;
  s.convert = ms_since(t0);

  GLuint name = 0;
  t0 = clock_type::now();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  const auto w = static_cast<int32_t>(plan.width), h = static_cast<int32_t>(plan.height);
  const double version = gl_version();
  const bool levels_expected = begin_level0(w, h, version);
  upload_level0(pixels, w, h);
  s.level0 = ms_since(t0);

  t0 = clock_type::now();
  ChainSize chain{};
  bool held = build_chain(pixels, w, h, version, chain);
  if (levels_expected || chain.levels_expected) end_expecting_levels();
  s.glu = ms_since(t0);

  t0 = clock_type::now();
  held = held && chain_held(chain);
  s.check = ms_since(t0);
  glDeleteTextures(1, &name);
  std::free(pixels);
  return held;
}

void print_stages() {
  constexpr int kLoads = 7;
  std::printf("\nStages of one Texture_Load (ms, median of %d loads; FreeImage_Load of the same file beside it)\n",
              kLoads);
  // "export" is Texture_Load itself, timed in the same turns: the stages
  // should add up to it.
  std::printf("%-20s %8s %8s %8s %8s %8s %8s %8s %8s | %8s\n", "file", "read", "decode", "convert", "level 0", "GLU",
              "check", "total", "export", "FI_Load");
  for (const Case &c : cases()) {
    std::vector<Stages> runs;
    std::vector<double> reference, whole;
    for (int i = 0; i < kLoads; ++i) {
      Stages s{};
      if (!one_load_in_stages(c, s)) break;
      runs.push_back(s);
      auto t0 = clock_type::now();
      freeimage_load(c);
      reference.push_back(ms_since(t0));
      t0 = clock_type::now();
      library_load(c);
      whole.push_back(ms_since(t0));
    }
    if (runs.size() != kLoads) {
      std::printf("%-20s (a stage failed)\n", c.name);
      continue;
    }
    auto median = [](std::vector<double> v) {
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return v[v.size() / 2];
    };
    auto stage = [&](double Stages::*field) {
      std::vector<double> v;
      for (const Stages &s : runs) v.push_back(s.*field);
      return median(v);
    };
    const double m[] = {stage(&Stages::read),   stage(&Stages::decode), stage(&Stages::convert),
                        stage(&Stages::level0), stage(&Stages::glu),    stage(&Stages::check)};
    double total = 0;
    for (double x : m) total += x;
    std::printf("%-20s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f | %8.2f\n", c.name, m[0], m[1], m[2], m[3], m[4],
                m[5], total, median(whole), median(reference));
  }
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
#ifdef M_MMAP_THRESHOLD
  // Both sides load into warm memory, as a host that has loaded before: every
  // buffer comes from the heap, which is never handed back, so what a load
  // frees serves the next one instead of costing a page fault per page on
  // whichever side glibc's moving thresholds happen to pick. The faults of a
  // load are counted beside each row (lib_faults, ref_faults).
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  if (!fx::load() || fx::Texture_Load == nullptr || !fxtest::make_context()) {
    std::fprintf(stderr, "bench_texture_load: the libraries or a GL context could not be had\n");
    return 2;
  }
  // As a host starts the libraries.
  fx::glInitExt();
  fx::Texture_InitSystem();
  std::error_code error;
  const auto dir =
      std::filesystem::temp_directory_path() / ("orvane_bench_texture_load_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir, error);
  for (Case &c : cases()) {
    c.file = write_file(c, dir);
    if (c.file.empty()) {
      std::fprintf(stderr, "bench_texture_load: %s could not be written\n", c.name);
      return 2;
    }
    benchmark::RegisterBenchmark((std::string("BM_Load/") + c.name).c_str(), BM_Load, &c)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_LoadBesideHost/") + c.name).c_str(), BM_LoadBesideHost, &c)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  print_stages();
  std::filesystem::remove_all(dir, error);
  benchmark::Shutdown();
  fxtest::destroy_context();
  return 0;
}
