// Reads a frame the demo saved and tells whether it shows a picture rather
// than a blank or one-colour window: pixel statistics read back with FreeImage.
//
//   fxdemo_check_frame FILE.png [WIDTHxHEIGHT]
//
// Exit 0 when the frame passes, 1 when it looks blank, 2 when it cannot be read.
#include <FreeImage.h>

#include <cmath>
#include <cstdio>
#include <unordered_map>

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.png [WIDTHxHEIGHT]\n", argv[0]);
    return 2;
  }
  FreeImage_Initialise(FALSE);
  FIBITMAP *loaded = FreeImage_Load(FreeImage_GetFIFFromFilename(argv[1]), argv[1], 0);
  FIBITMAP *bmp = loaded ? FreeImage_ConvertTo24Bits(loaded) : nullptr;
  if (!bmp) {
    std::fprintf(stderr, "check_frame: cannot read %s\n", argv[1]);
    return 2;
  }
  const int w = static_cast<int>(FreeImage_GetWidth(bmp)), h = static_cast<int>(FreeImage_GetHeight(bmp));
  int want_w = 0, want_h = 0;
  if (argc > 2 && std::sscanf(argv[2], "%dx%d", &want_w, &want_h) != 2) want_w = want_h = 0;

  // Luminance mean and spread, the share of the most common colour, and the
  // number of distinct colours at 5 bits per channel.
  double sum = 0, sum2 = 0;
  std::unordered_map<unsigned, long> counts;
  for (int y = 0; y < h; ++y) {
    const BYTE *row = FreeImage_GetScanLine(bmp, y);
    for (int x = 0; x < w; ++x) {
      const BYTE *p = row + 3 * x;
      int r = p[FI_RGBA_RED], g = p[FI_RGBA_GREEN], b = p[FI_RGBA_BLUE];
      double lum = 0.2126 * r + 0.7152 * g + 0.0722 * b;
      sum += lum;
      sum2 += lum * lum;
      ++counts[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)];
    }
  }
  const double n = static_cast<double>(w) * h;
  const double mean = sum / n, spread = std::sqrt(std::fmax(0.0, sum2 / n - mean * mean));
  long top = 0;
  for (const auto &c : counts) top = c.second > top ? c.second : top;
  const double dominant = top / n;

  std::printf("%s: %dx%d, luminance mean %.1f spread %.1f, %zu colours, most common colour %.1f%%\n", argv[1], w, h,
              mean, spread, counts.size(), 100 * dominant);
  bool ok = true;
  if (want_w && (w != want_w || h != want_h)) {
    std::printf("check_frame: expected %dx%d\n", want_w, want_h);
    ok = false;
  }
  if (spread < 8.0 || counts.size() < 64 || dominant > 0.97) {
    std::printf("check_frame: the frame looks blank\n");
    ok = false;
  }
  FreeImage_Unload(bmp);
  FreeImage_Unload(loaded);
  FreeImage_DeInitialise();
  return ok ? 0 : 1;
}
