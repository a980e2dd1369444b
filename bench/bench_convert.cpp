// The pixel conversion of a decoded 1024 x 1024 picture against two
// references measured side by side in one run:
// - FreeImage_ConvertTo32Bits of the same bitmap, the same kind of work (a
//   new 32-bit buffer filled from the scanlines); the goal for "ratio" is at
//   most 0.35;
// - a warm copy of as many bytes as the conversion writes (malloc, memcpy,
//   free): what moving the result costs on this machine; context, no goal;
// - FreeImage's decode of the PNG file, what loading costs before the
//   conversion; context, no goal.
#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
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
  const auto path = std::filesystem::temp_directory_path() / ("orvane_bench_convert_" + std::to_string(bpp) + "_" +
                                                              std::to_string(std::random_device{}()) + ".png");
  FreeImage_Save(FIF_PNG, dib, path.string().c_str(), 0);
  FreeImage_Unload(dib);
  return path.string();
}

// A PNG file of the picture and FreeImage's bitmap of it.
struct Decoded {
  std::string file;
  FIBITMAP *decoded;
};

const Decoded &decoded_png(int bpp) {
  static Decoded files[2];
  Decoded &p = files[bpp == 32];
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

void freeimage_once(FIBITMAP *dib) {
  FIBITMAP *copy = FreeImage_ConvertTo32Bits(dib);
  benchmark::DoNotOptimize(copy);
  FreeImage_Unload(copy);
}

void copy_once(const void *source) {
  void *copy = std::malloc(size_t{kSize} * kSize * 4);
  std::memcpy(copy, source, size_t{kSize} * kSize * 4);
  benchmark::DoNotOptimize(copy);
  std::free(copy);
}

void decode_once(const std::string &file) {
  FIBITMAP *dib = FreeImage_Load(FIF_PNG, file.c_str(), 0);
  benchmark::DoNotOptimize(dib);
  FreeImage_Unload(dib);
}

void BM_Decode(benchmark::State &state) {
  const Decoded &p = decoded_png(static_cast<int>(state.range(0)));
  for (auto _ : state) decode_once(p.file);
}

void BM_Convert(benchmark::State &state) {
  const Decoded &p = decoded_png(static_cast<int>(state.range(0)));
  for (auto _ : state) convert_once(p.decoded);
}

void BM_FreeImageConvertTo32Bits(benchmark::State &state) {
  const Decoded &p = decoded_png(static_cast<int>(state.range(0)));
  for (auto _ : state) freeimage_once(p.decoded);
}

// The library against a reference; counters in nanoseconds per call.
template <typename Reference>
void against(benchmark::State &state, Reference reference) {
  const Decoded &p = decoded_png(static_cast<int>(state.range(0)));
  bench::compare(
      state, [&] { convert_once(p.decoded); }, [&] { reference(p); });
}

void BM_ConvertOverFreeImage(benchmark::State &state) {
  against(state, [](const Decoded &p) { freeimage_once(p.decoded); });
}

void BM_ConvertOverCopy(benchmark::State &state) {
  static std::vector<unsigned char> source(size_t{kSize} * kSize * 4, 1);
  against(state, [](const Decoded &) { copy_once(source.data()); });
}

void BM_ConvertOverDecode(benchmark::State &state) {
  against(state, [](const Decoded &p) { decode_once(p.file); });
}

BENCHMARK(BM_Decode)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeImageConvertTo32Bits)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertOverFreeImage)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertOverCopy)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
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
    const Decoded &p = decoded_png(bpp);
    FreeImage_Unload(p.decoded);
    std::filesystem::remove(p.file);
  }
  benchmark::Shutdown();
  return 0;
}
