// IFF ILBM and PBM colour maps and the pixels that index them, and ILBM's
// mask plane. Fixtures are laid out here: FORM, BMHD, CMAP, BODY with each
// row's plane lines (bit 7 of a line's first byte the leftmost pixel, plane
// p bit p of its index; the mask plane after them), or PBM's chunky rows,
// raw or ByteRun1 line by line. Expected pixels are CMAP's entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using fxtest::GLTest;
using namespace image_cases;

namespace {

const std::vector<Rgb> kMap = {{230, 20, 20},  {20, 230, 20}, {20, 20, 230}, {240, 240, 10},
                               {10, 240, 240}, {120, 0, 120}, {3, 3, 3},     {255, 255, 255}};

File byterun1(const File &line) {
  File out;
  for (size_t i = 0; i < line.size();) {
    size_t run = 1;
    while (i + run < line.size() && run < 128 && line[i + run] == line[i]) ++run;
    if (run >= 2) {
      out.insert(out.end(), {uint8_t(257 - run), line[i]});
    } else {
      out.insert(out.end(), {0, line[i]});
    }
    i += run;
  }
  return out;
}

void chunk(File &b, const char *id, const File &data) {
  b.insert(b.end(), id, id + 4);
  put_be32(b, uint32_t(data.size()));
  put(b, data);
  if (data.size() % 2) b.push_back(0);
}

struct Iff {
  bool pbm;
  int width, height, planes;
  std::vector<uint8_t> index;  // top row first
  size_t colours;              // CMAP entries, 0 for no CMAP
  bool rle = false, mask = false;
};

File iff(const Iff &p) {
  File bmhd;
  put_be16(bmhd, p.width);
  put_be16(bmhd, p.height);
  put_be32(bmhd, 0);  // position
  bmhd.insert(bmhd.end(), {uint8_t(p.planes), uint8_t(p.mask ? 1 : 0), uint8_t(p.rle ? 1 : 0), 0});
  put_be16(bmhd, 0);  // transparent colour
  bmhd.insert(bmhd.end(), {1, 1});
  put_be16(bmhd, p.width);
  put_be16(bmhd, p.height);
  File cmap;
  for (size_t i = 0; i < p.colours; ++i) cmap.insert(cmap.end(), {kMap[i % 8].r, kMap[i % 8].g, kMap[i % 8].b});
  File body;
  const size_t line = p.pbm ? (p.width + 1) & ~1 : (p.width + 15) / 16 * 2;
  for (int y = 0; y < p.height; ++y) {
    std::vector<File> lines;
    if (p.pbm) {
      File l(line, 0);
      for (int x = 0; x < p.width; ++x) l[x] = p.index[size_t(y) * p.width + x];
      lines.push_back(l);
    } else {
      for (int plane = 0; plane < p.planes + (p.mask ? 1 : 0); ++plane) {
        File l(line, 0);
        for (int x = 0; x < p.width; ++x) {
          // The mask plane: every pixel opaque.
          const int bit = plane == p.planes ? 1 : (p.index[size_t(y) * p.width + x] >> plane) & 1;
          l[x / 8] |= uint8_t(bit << (7 - x % 8));
        }
        lines.push_back(l);
      }
    }
    for (const File &l : lines) put(body, p.rle ? byterun1(l) : l);
  }
  File form = {'P', 'B', 'M', ' '};
  if (!p.pbm) form = {'I', 'L', 'B', 'M'};
  chunk(form, "BMHD", bmhd);
  if (p.colours) chunk(form, "CMAP", cmap);
  chunk(form, "BODY", body);
  File b = {'F', 'O', 'R', 'M'};
  put_be32(b, uint32_t(form.size()));
  put(b, form);
  return b;
}

std::vector<uint8_t> indices(int width, int height, int colours) {
  std::vector<uint8_t> v;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) v.push_back(uint8_t((x / 2 + y) % colours));
  return v;
}
std::vector<uint8_t> with(std::vector<uint8_t> v, size_t at, uint8_t index) {
  v[at] = index;
  return v;
}
Picture shown(const Iff &p) {
  return picture(p.width, p.height, [&](int x, int y) { return kMap[p.index[size_t(y) * p.width + x] % 8]; });
}

}  // namespace

// ILBM and PBM, raw and ByteRun1: indices inside CMAP load with its colours;
// one past it, anywhere, or any pixel of a picture without CMAP, is refused.
TEST_F(GLTest, ImageIffIndicesPastTheColourMapAreRefused) {
  std::vector<Case> cases;
  for (const bool rle : {false, true}) {
    const std::string kind = rle ? "_rle" : "";
    const Iff full{false, 19, 3, 3, indices(19, 3, 8), 8, rle};
    const Iff five{false, 19, 3, 3, indices(19, 3, 5), 5, rle};
    cases.push_back({"full" + kind + ".iff", iff(full), shown(full)});
    cases.push_back({"five" + kind + ".iff", iff(five), shown(five)});
    for (const size_t at : {size_t{0}, size_t{19 * 3 - 1}}) {
      Iff past = five;
      past.index = with(five.index, at, 5);
      cases.push_back({"five_past_at_" + std::to_string(at) + kind + ".iff", iff(past), {}});
    }
    Iff none = five;
    none.colours = 0;
    cases.push_back({"no_cmap" + kind + ".iff", iff(none), {}});
    const Iff pbm{true, 7, 3, 8, indices(7, 3, 4), 4, rle};
    cases.push_back({"pbm" + kind + ".lbm", iff(pbm), shown(pbm)});
    Iff pbm_past = pbm;
    pbm_past.index = with(pbm.index, 20, 4);
    cases.push_back({"pbm_past" + kind + ".lbm", iff(pbm_past), {}});
  }
  expect_loads(cases);
}

// A mask plane after the colour planes is no bit of any index: the picture
// shows its colour planes' indices, raw and ByteRun1.
TEST_F(GLTest, ImageIffMaskPlaneIsNoPartOfTheColours) {
  std::vector<Case> cases;
  for (const bool rle : {false, true}) {
    for (const int planes : {1, 3, 8}) {
      const Iff masked{false, 16, 4, planes, indices(16, 4, 1 << std::min(planes, 3)), size_t(1) << planes, rle, true};
      cases.push_back({"masked_" + std::to_string(planes) + (rle ? "_rle" : "") + ".iff", iff(masked), shown(masked)});
    }
  }
  expect_loads(cases);
}
