// The model's bookkeeping and the items the harness owns for a whole run.
#include "model.h"

#include <cfloat>
#include <cmath>

namespace fuzz {

// Live particles are listed in `lives` (they die); every other record lives
// until the process ends.
void Model::add(uint64_t key, intptr_t value, HandleKind kind) {
  handles[key] = Handle{value, kind, true};
  if (kind != HLive) of[kind].push_back(key);
}

void Model::kill(uint64_t key) { handles.erase(key); }

namespace {
// Never destroyed: a child's leak check runs after static destructors, and
// the records and bitmaps the pools name must still be reachable then.
Pools &the_pools = *new Pools;
}  // namespace
const Pools &pools() { return the_pools; }

void make_pools() {
  Pools &p = the_pools;
  if (!p.vecs.empty()) return;
  const float nan = std::nanf(""), inf = INFINITY;
  p.vecs = {{1, 2, 3}, {0, 0, 0}, {nan, 1, 2}, {inf, -inf, 0}, {1e30f, -1e30f, 1e30f}, {-0.5f, 0.25f, 8}};
  p.mats = {{1, 0, 0, 0, 1, 0, 0, 0, 1},
            {0, 1, 0, -1, 0, 0, 0, 0, 1},
            {0, 0, 0, 0, 0, 0, 0, 0, 0},
            {nan, 0, 0, 0, nan, 0, 0, 0, nan},
            {1e38f, 1e38f, 1e38f, -1e38f, 2, 3, inf, 0, 1}};
  // Vertex-sized float arrays: positions, normals or coordinates alike.
  std::mt19937 r(12345);
  std::uniform_real_distribution<float> d(-2, 2);
  const int lengths[] = {1, 3, 4, 6, 24, 300};
  for (int n : lengths)
    for (int special = 0; special < 2; ++special) {
      FloatArray a;
      a.n3 = n;
      a.v.resize(static_cast<size_t>(n) * 3);
      for (auto &x : a.v) x = d(r);
      if (special) {
        a.v[0] = nan;
        if (a.v.size() > 4) a.v[4] = inf;
        if (a.v.size() > 7) a.v[7] = 0;
        a.tag = "special";
      } else {
        a.tag = "plain";
      }
      // Unit normals where the array serves as normals.
      p.floats.push_back(std::move(a));
    }
  struct TriSpec {
    int ntri, max;
  };
  const TriSpec tris[] = {{1, 0}, {1, 2}, {2, 3}, {8, 5}, {8, 23}, {100, 23}, {100, 299}};
  for (const TriSpec &t : tris) {
    IntArray a;
    a.ntri = t.ntri;
    a.v.resize(static_cast<size_t>(t.ntri) * 3);
    for (size_t k = 0; k < a.v.size(); ++k) a.v[k] = static_cast<int32_t>(r() % static_cast<unsigned>(t.max + 1));
    a.v[a.v.size() - 1] = t.max;
    a.prefix_max.assign(static_cast<size_t>(t.ntri) + 1, -1);
    for (int k = 0; k < t.ntri; ++k) {
      int mx = a.prefix_max[k];
      for (int j = 0; j < 3; ++j) mx = std::max(mx, a.v[static_cast<size_t>(k) * 3 + j]);
      a.prefix_max[k + 1] = mx;
    }
    p.ints.push_back(std::move(a));
  }
  // FreeImage bitmaps for Convert_Bitmap, of every kind FreeImage has.
  struct BitmapSpec {
    int w, h, bpp;
    const char *tag;
  };
  const BitmapSpec bitmaps[] = {{5, 3, 1, "1bpp"},     {3, 3, 4, "4bpp"},        {4, 2, 8, "8bpp"},
                                {3, 3, 16, "16bpp"},   {2, 2, 24, "24bpp"},      {3, 1, 32, "32bpp"},
                                {1, 1, 8, "8bpp-1x1"}, {64, 1, 24, "24bpp-64x1"}};
  for (const BitmapSpec &b : bitmaps) {
    FIBITMAP *dib = FreeImage_Allocate(b.w, b.h, b.bpp);
    if (dib == nullptr) continue;
    const unsigned pitch = FreeImage_GetPitch(dib);
    for (int y = 0; y < b.h; ++y) {
      BYTE *line = FreeImage_GetScanLine(dib, y);
      for (unsigned k = 0; k < pitch; ++k) line[k] = static_cast<BYTE>(k * 31 + static_cast<unsigned>(y) * 7);
    }
    p.bitmaps.push_back(dib);
    p.bitmap_tags.push_back(b.tag);
  }
  if (FIBITMAP *grey = FreeImage_AllocateT(FIT_UINT16, 2, 2)) {
    p.bitmaps.push_back(grey);
    p.bitmap_tags.push_back("uint16");
  }
  if (FIBITMAP *rgbf = FreeImage_AllocateT(FIT_RGBF, 2, 2)) {
    p.bitmaps.push_back(rgbf);
    p.bitmap_tags.push_back("rgbf");
  }
  // Strings for ShuffleString: short ones around any pivot, long ones, bytes
  // above 127.
  for (int n = 0; n <= 9; ++n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += static_cast<char>('a' + k);
    p.strings.push_back(s);
  }
  p.strings.push_back("\xc3\xa9t\xc3\xa9 \xff\x80");
  p.strings.push_back(std::string(100, 'x') + "end");
  std::string big(100000, 'q');
  for (size_t k = 0; k < big.size(); k += 7) big[k] = static_cast<char>('A' + k % 26);
  p.strings.push_back(big);
  p.bytes.resize(65536);
  for (size_t k = 0; k < p.bytes.size(); ++k) p.bytes[k] = static_cast<unsigned char>(k * 13);
}

}  // namespace fuzz
