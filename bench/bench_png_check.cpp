// The check the PNG reader makes before FreeImage decodes a file (every chunk
// whole with its CRC right, the image data inflated to exactly the rows its
// header declares, each with a known filter, and the canonical copy made)
// against FreeImage_LoadFromMemory of the same file, measured side by side in
// one run, for pictures of 1024 x 1024 and 2048 x 2048 in RGB and RGBA:
// - photo-like pictures (detail at every scale, a little grain): libpng
//   picks the Paeth filter for nearly every row, as it does for photographs,
//   and the goal for "ratio" is at most 0.45, since the check is paid on
//   every load on top of the decode;
// - pictures of independent noise on gradients: nearly all of the decode is
//   inflating, which the check must do too (with libdeflate, where libpng
//   inflates with zlib), so its ratio cannot fall below what that costs
//   (about 0.4-0.55 of the decode); context, no goal.
#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "bench_support.h"
#include "texture/formats/table.h"

namespace {

using ofx::texture::Bytes;
using ofx::texture::Plan;

enum Kind { kPhotoLike = 0, kNoise = 1 };

// Detail at every scale, as photographs have it: octaves of value noise
// (random grids interpolated bilinearly, each twice as fine and 0.6 times as
// strong as the last), correlated across the channels, and a grain of +-1.
void photo_like(FIBITMAP *dib, int size, int bpp) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> uniform(-1, 1);
  constexpr int kOctaves = 7;
  std::vector<std::vector<float>> grids;
  for (int o = 0; o < kOctaves; ++o) {
    const int g = (2 << o) + 1;
    std::vector<float> grid(size_t(g) * g * 4);
    for (float &v : grid) v = uniform(rng);
    grids.push_back(std::move(grid));
  }
  auto level = [&](float v) {
    const int k = static_cast<int>(128 + 70 * v) + static_cast<int>(rng() % 3) - 1;
    return static_cast<BYTE>(k < 0 ? 0 : k > 255 ? 255 : k);
  };
  for (int y = 0; y < size; ++y) {
    BYTE *line = FreeImage_GetScanLine(dib, y);
    for (int x = 0; x < size; ++x) {
      float c[4] = {0, 0, 0, 0}, strength = 1;
      for (int o = 0; o < kOctaves; ++o) {
        const int g = (2 << o) + 1;
        const float fx = float(x) * (g - 1) / size, fy = float(y) * (g - 1) / size;
        const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        const float tx = fx - ix, ty = fy - iy;
        const float *grid = grids[o].data();
        for (int ch = 0; ch < 4; ++ch) {
          auto at = [&](int i, int j) { return grid[(size_t(j) * g + i) * 4 + ch]; };
          c[ch] += strength * ((at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx) * (1 - ty) +
                               (at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx) * ty);
        }
        strength *= 0.6f;
      }
      BYTE *p = line + x * (bpp / 8);
      p[FI_RGBA_RED] = level(c[0]);
      p[FI_RGBA_GREEN] = level(0.6f * c[0] + 0.4f * c[1]);
      p[FI_RGBA_BLUE] = level(0.5f * c[0] + 0.5f * c[2]);
      if (bpp == 32) p[FI_RGBA_ALPHA] = level(c[3]);
    }
  }
}

// Smooth gradients with independent noise in every sample, as in the
// conversion benchmark.
void noise(FIBITMAP *dib, int size, int bpp) {
  std::mt19937 rng(1);
  for (int y = 0; y < size; ++y) {
    BYTE *line = FreeImage_GetScanLine(dib, y);
    for (int x = 0; x < size; ++x) {
      BYTE *p = line + x * (bpp / 8);
      p[FI_RGBA_RED] = static_cast<BYTE>(x * 256 / size + rng() % 8);
      p[FI_RGBA_GREEN] = static_cast<BYTE>(y * 256 / size + rng() % 8);
      p[FI_RGBA_BLUE] = static_cast<BYTE>((x + y) * 128 / size + rng() % 8);
      if (bpp == 32) p[FI_RGBA_ALPHA] = static_cast<BYTE>(255 - rng() % 4);
    }
  }
}

std::vector<uint8_t> make_png(int size, int bpp, Kind kind) {
  FIBITMAP *dib = FreeImage_Allocate(size, size, bpp);
  (kind == kPhotoLike ? photo_like : noise)(dib, size, bpp);
  FIMEMORY *memory = FreeImage_OpenMemory();
  FreeImage_SaveToMemory(FIF_PNG, dib, memory, PNG_DEFAULT);
  FreeImage_Unload(dib);
  BYTE *data = nullptr;
  DWORD size_in_bytes = 0;
  FreeImage_AcquireMemory(memory, &data, &size_in_bytes);
  std::vector<uint8_t> file(data, data + size_in_bytes);
  FreeImage_CloseMemory(memory);
  return file;
}

const std::vector<uint8_t> &png(int size, int bpp, Kind kind) {
  static std::map<std::tuple<int, int, Kind>, std::vector<uint8_t>> files;
  std::vector<uint8_t> &file = files[{size, bpp, kind}];
  if (file.empty()) file = make_png(size, bpp, kind);
  return file;
}

bool check_once(const std::vector<uint8_t> &file) {
  Plan plan;
  const bool ok = ofx::texture::plan_image(ofx::texture::ImageFormat::png, Bytes{file.data(), file.size()}, plan);
  benchmark::DoNotOptimize(plan.bytes.data());
  return ok;
}

bool decode_once(const std::vector<uint8_t> &file) {
  FIMEMORY *memory = FreeImage_OpenMemory(const_cast<BYTE *>(file.data()), static_cast<DWORD>(file.size()));
  FIBITMAP *dib = FreeImage_LoadFromMemory(FIF_PNG, memory, 0);
  benchmark::DoNotOptimize(dib);
  const bool ok = dib != nullptr;
  FreeImage_Unload(dib);
  FreeImage_CloseMemory(memory);
  return ok;
}

// The check against FreeImage's decode; counters in nanoseconds per call.
void check_over_decode(benchmark::State &state, Kind kind) {
  const std::vector<uint8_t> &file = png(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), kind);
  if (!check_once(file) || !decode_once(file)) {
    state.SkipWithError("the picture is not read");
    return;
  }
  bench::compare(
      state, [&] { check_once(file); }, [&] { decode_once(file); });
  state.counters["file_bytes"] = static_cast<double>(file.size());
}

void BM_CheckOverDecode(benchmark::State &state) { check_over_decode(state, kPhotoLike); }
void BM_CheckOverDecodeNoise(benchmark::State &state) { check_over_decode(state, kNoise); }

// Named <benchmark>/<side>/<bits a pixel>.
BENCHMARK(BM_CheckOverDecode)
    ->Args({1024, 24})
    ->Args({1024, 32})
    ->Args({2048, 24})
    ->Args({2048, 32})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckOverDecodeNoise)
    ->Args({1024, 24})
    ->Args({1024, 32})
    ->Args({2048, 24})
    ->Args({2048, 32})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  FreeImage_Initialise(FALSE);
  benchmark::RunSpecifiedBenchmarks();
  FreeImage_DeInitialise();
  benchmark::Shutdown();
  return 0;
}
