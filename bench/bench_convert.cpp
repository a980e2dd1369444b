// The pixel conversion against FreeImage's own decode of the same 1024 x 1024
// PNG, measured side by side in one run. The counter "ratio" is conversion
// time over decode time; the goal is at most 0.25.
#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "fx.h"

namespace {

constexpr int kSize = 1024;

// A picture that compresses like a photograph more than like a flat fill:
// smooth gradients with a little noise, and some black for the colour key.
std::string write_png(int bpp) {
  FIBITMAP *dib = FreeImage_Allocate(kSize, kSize, bpp);
  std::mt19937 rng(1);
  for (int y = 0; y < kSize; ++y) {
    BYTE *line = FreeImage_GetScanLine(dib, y);
    for (int x = 0; x < kSize; ++x) {
      BYTE *p = line + x * (bpp / 8);
      const bool key = ((x / 64) + (y / 64)) % 7 == 0;
      p[FI_RGBA_RED] = key ? 0 : static_cast<BYTE>(x / 4 + rng() % 8);
      p[FI_RGBA_GREEN] = key ? 0 : static_cast<BYTE>(y / 4 + rng() % 8);
      p[FI_RGBA_BLUE] = key ? 0 : static_cast<BYTE>((x + y) / 8 + rng() % 8);
      if (bpp == 32) p[FI_RGBA_ALPHA] = static_cast<BYTE>(255 - rng() % 4);
    }
  }
  const auto path = std::filesystem::temp_directory_path() /
                    ("orvane_bench_convert_" + std::to_string(bpp) + "_" + std::to_string(std::random_device{}()) + ".png");
  FreeImage_Save(FIF_PNG, dib, path.string().c_str(), 0);
  FreeImage_Unload(dib);
  return path.string();
}

struct Picture {
  std::string file;
  FIBITMAP *decoded;
};

const Picture &picture(int bpp) {
  static Picture pictures[2];
  Picture &p = pictures[bpp == 32];
  if (p.decoded == nullptr) {
    p.file = write_png(bpp);
    p.decoded = FreeImage_Load(FIF_PNG, p.file.c_str(), 0);
  }
  return p;
}

void convert_once(FIBITMAP *dib) {
  const intptr_t buffer = fx::Convert_Bitmap(reinterpret_cast<ofx_handle>(dib), kSize, kSize);
  benchmark::DoNotOptimize(buffer);
  std::free(reinterpret_cast<void *>(buffer));
}

void decode_once(const std::string &file) {
  FIBITMAP *dib = FreeImage_Load(FIF_PNG, file.c_str(), 0);
  benchmark::DoNotOptimize(dib);
  FreeImage_Unload(dib);
}

void BM_Decode(benchmark::State &state) {
  const Picture &p = picture(static_cast<int>(state.range(0)));
  for (auto _ : state) decode_once(p.file);
}

void BM_Convert(benchmark::State &state) {
  const Picture &p = picture(static_cast<int>(state.range(0)));
  for (auto _ : state) convert_once(p.decoded);
}

// Both in every iteration, so the two times come from the same conditions.
void BM_ConvertOverDecode(benchmark::State &state) {
  const Picture &p = picture(static_cast<int>(state.range(0)));
  using clock = std::chrono::steady_clock;
  clock::duration decode{}, convert{};
  for (auto _ : state) {
    const auto t0 = clock::now();
    decode_once(p.file);
    const auto t1 = clock::now();
    convert_once(p.decoded);
    const auto t2 = clock::now();
    decode += t1 - t0;
    convert += t2 - t1;
  }
  state.counters["ratio"] = std::chrono::duration<double>(convert).count() / std::chrono::duration<double>(decode).count();
  state.counters["decode_ms"] = std::chrono::duration<double, std::milli>(decode).count() / state.iterations();
  state.counters["convert_ms"] = std::chrono::duration<double, std::milli>(convert).count() / state.iterations();
}

BENCHMARK(BM_Decode)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertOverDecode)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (!fx::load() || fx::Convert_Bitmap == nullptr) {
    std::fprintf(stderr, "bench_convert: the libraries could not be loaded\n");
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  for (int bpp : {24, 32}) {
    const Picture &p = picture(bpp);
    FreeImage_Unload(p.decoded);
    std::filesystem::remove(p.file);
  }
  benchmark::Shutdown();
  return 0;
}
