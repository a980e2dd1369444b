// Compares two frames the demo saved (the same frame number from two builds,
// e.g. Windows under wine and Linux) and tells whether they show the same
// picture within a tolerance.
//
//   fxdemo_compare_frames A.png B.png [--exclude X,Y,W,H]... [--threshold N]
//                         [--max-mean M] [--max-share P]
//
// Regions given by --exclude (pixels, from the top left; e.g. text that
// shows timings) are left out. Measures, over the other pixels: the mean
// absolute difference of each channel (0-255) and the share of pixels where
// some channel differs by more than N (default 8). Passes when every channel
// mean is at most M (default 1.0) and the share at most P percent (default
// 1.0). Exit 0 when it passes, 1 when the frames differ more, 2 when a file
// cannot be read or the sizes differ.
#include <FreeImage.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Rect {
  int x, y, w, h;
};

FIBITMAP *load24(const char *path) {
  FIBITMAP *loaded = FreeImage_Load(FreeImage_GetFIFFromFilename(path), path, 0);
  FIBITMAP *bmp = loaded ? FreeImage_ConvertTo24Bits(loaded) : nullptr;
  if (loaded) FreeImage_Unload(loaded);
  if (!bmp) std::fprintf(stderr, "compare_frames: cannot read %s\n", path);
  return bmp;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s A.png B.png [--exclude X,Y,W,H]... [--threshold N] [--max-mean M] [--max-share P]\n",
                 argv[0]);
    return 2;
  }
  std::vector<Rect> excluded;
  int threshold = 8;
  double max_mean = 1.0, max_share = 1.0;
  for (int i = 3; i + 1 < argc; i += 2) {
    Rect r{};
    if (!std::strcmp(argv[i], "--exclude") && std::sscanf(argv[i + 1], "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) == 4)
      excluded.push_back(r);
    else if (!std::strcmp(argv[i], "--threshold")) threshold = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--max-mean")) max_mean = std::atof(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--max-share")) max_share = std::atof(argv[i + 1]);
    else {
      std::fprintf(stderr, "compare_frames: bad argument '%s'\n", argv[i]);
      return 2;
    }
  }

  FreeImage_Initialise(FALSE);
  FIBITMAP *a = load24(argv[1]), *b = load24(argv[2]);
  if (!a || !b) return 2;
  const int w = static_cast<int>(FreeImage_GetWidth(a)), h = static_cast<int>(FreeImage_GetHeight(a));
  if (w != static_cast<int>(FreeImage_GetWidth(b)) || h != static_cast<int>(FreeImage_GetHeight(b))) {
    std::printf("compare_frames: sizes differ: %dx%d and %ux%u\n", w, h, FreeImage_GetWidth(b), FreeImage_GetHeight(b));
    return 2;
  }

  double sum[3] = {0, 0, 0};
  long counted = 0, differing = 0, any = 0;
  int largest = 0;
  for (int y = 0; y < h; ++y) {
    // FreeImage rows go bottom up; the regions are given top down.
    const BYTE *pa = FreeImage_GetScanLine(a, h - 1 - y), *pb = FreeImage_GetScanLine(b, h - 1 - y);
    for (int x = 0; x < w; ++x) {
      bool skip = false;
      for (const Rect &r : excluded) skip |= x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
      if (skip) continue;
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(pa[3 * x + c] - pb[3 * x + c]);
        sum[c] += d;
        worst = d > worst ? d : worst;
      }
      largest = worst > largest ? worst : largest;
      differing += worst > threshold;
      any += worst > 0;
      ++counted;
    }
  }
  FreeImage_Unload(a);
  FreeImage_Unload(b);
  FreeImage_DeInitialise();
  if (counted == 0) {
    std::printf("compare_frames: every pixel is excluded\n");
    return 2;
  }
  const double n = static_cast<double>(counted);
  const double mean[3] = {sum[FI_RGBA_RED] / n, sum[FI_RGBA_GREEN] / n, sum[FI_RGBA_BLUE] / n};
  const double share = 100.0 * differing / n;
  std::printf(
      "compare_frames: %dx%d, %ld pixels compared; mean absolute difference R %.4f G %.4f B %.4f;"
      " %ld pixels differ at all, %ld (%.4f%%) by more than %d; largest difference %d\n",
      w, h, counted, mean[0], mean[1], mean[2], any, differing, share, threshold, largest);
  const bool ok = mean[0] <= max_mean && mean[1] <= max_mean && mean[2] <= max_mean && share <= max_share;
  if (!ok) std::printf("compare_frames: more than the tolerance (mean %.2f, share %.2f%%)\n", max_mean, max_share);
  return ok ? 0 : 1;
}
