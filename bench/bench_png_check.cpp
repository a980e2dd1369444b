// The check the PNG reader makes before FreeImage decodes a file (every chunk
// whole with its CRC right, the image data inflated to exactly the rows its
// header declares, each with a known filter, and the canonical copy made)
// against FreeImage_LoadFromMemory of the same file, measured side by side in
// one run, for photo-like pictures of 1024 x 1024 and 2048 x 2048 in RGB and
// RGBA. The goal for "ratio" is at most 0.45: the check is paid on every load
// on top of the decode.
#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "texture/formats/table.h"

namespace {

using ofx::texture::Bytes;
using ofx::texture::Plan;

// Smooth gradients with a little noise, as in the conversion benchmark: it
// compresses the way a photograph does more than a flat fill would.
std::vector<uint8_t> make_png(int size, int bpp) {
  FIBITMAP *dib = FreeImage_Allocate(size, size, bpp);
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

const std::vector<uint8_t> &png(int size, int bpp) {
  static std::map<std::pair<int, int>, std::vector<uint8_t>> files;
  std::vector<uint8_t> &file = files[{size, bpp}];
  if (file.empty()) file = make_png(size, bpp);
  return file;
}

bool check_once(const std::vector<uint8_t> &file) {
  Plan plan;
  const bool ok = ofx::texture::plan_image(FIF_PNG, Bytes{file.data(), file.size()}, plan);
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

// Both in every iteration, alternating which goes first, so the two times
// come from the same conditions. Counters in nanoseconds per call.
void BM_CheckOverDecode(benchmark::State &state) {
  const std::vector<uint8_t> &file = png(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!check_once(file) || !decode_once(file)) {
    state.SkipWithError("the picture is not read");
    return;
  }
  using clock = std::chrono::steady_clock;
  clock::duration lib{}, ref{};
  bool lib_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const auto t0 = clock::now();
      if (lib_first == (turn == 0)) {
        check_once(file);
        lib += clock::now() - t0;
      } else {
        decode_once(file);
        ref += clock::now() - t0;
      }
    }
    lib_first = !lib_first;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ratio"] = std::chrono::duration<double>(lib).count() / std::chrono::duration<double>(ref).count();
  state.counters["lib_ns"] = std::chrono::duration<double, std::nano>(lib).count() / n;
  state.counters["ref_ns"] = std::chrono::duration<double, std::nano>(ref).count() / n;
  state.counters["file_bytes"] = static_cast<double>(file.size());
}

// Named BM_CheckOverDecode/<side>/<bits a pixel>.
BENCHMARK(BM_CheckOverDecode)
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
