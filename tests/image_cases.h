// The tables of the image family tests (test_image_<family>.cpp): files laid
// out byte by byte (support/image_bytes.h), the verdict their format's
// reader must give, the size it declares and the picture Texture_Load must
// show, in its client copy and in GL's level 0.
#pragma once

#include <FreeImage.h>
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fx.h"
#include "image_bytes.h"
#include "refusal.h"
#include "texture/formats/table.h"
#include "texture/freeimage_format.h"
#include "texture_images.h"
#include "texture_support.h"

namespace image_cases {

using fxtest::File;
using fxtest::picture;
using fxtest::Picture;
using fxtest::put;
using fxtest::put_be16;
using fxtest::put_be32;
using fxtest::put_le16;
using fxtest::put_le32;
using fxtest::put_u8;
using fxtest::Rgb;

inline FREE_IMAGE_FORMAT format_of(const std::string &name) { return FreeImage_GetFIFFromFilename(name.c_str()); }

// The plan of the format's reader (through the table, signature and all),
// the format given by a file name as the loader takes it, or by FreeImage's
// number for it.
inline bool plans(FREE_IMAGE_FORMAT format, const uint8_t *data, size_t size, ofx::texture::Plan &plan) {
  return ofx::texture::plan_image(ofx::texture::image_format(format), ofx::texture::Bytes{data, size}, plan);
}
inline bool plans(FREE_IMAGE_FORMAT format, const File &file, ofx::texture::Plan &plan) {
  return plans(format, file.data(), file.size(), plan);
}
inline bool plans(FREE_IMAGE_FORMAT format, const File &file) {
  ofx::texture::Plan plan;
  return plans(format, file, plan);
}
inline bool plans(const std::string &name, const uint8_t *data, size_t size, ofx::texture::Plan &plan) {
  return plans(format_of(name), data, size, plan);
}
inline bool plans(const std::string &name, const File &file, ofx::texture::Plan &plan) {
  return plans(format_of(name), file.data(), file.size(), plan);
}
inline bool plans(const std::string &name, const File &file) {
  ofx::texture::Plan plan;
  return plans(name, file, plan);
}

inline bool power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The texture holds the picture in its client copy (top row first, each row
// from its right edge, black keyed out), and GL's level 0 holds the same
// texels where GLU did not rescale it.
inline ::testing::AssertionResult holds(ofx_handle t, const Picture &p) {
  if (t == 0) return ::testing::AssertionFailure() << "no texture";
  const texture_test::Record &r = texture_test::record(t);
  if (r.width != p.width || r.height != p.height)
    return ::testing::AssertionFailure() << "size " << r.width << " x " << r.height << ", not " << p.width << " x "
                                         << p.height;
  const std::string client = fxtest::texel_difference(r.pixels, p);
  if (!client.empty()) return ::testing::AssertionFailure() << "client copy: " << client;
  if (power_of_two(p.width) && power_of_two(p.height)) {
    const std::vector<texture_test::Rgba8> gl = texture_test::level0(r.glTexture, p.width, p.height);
    const std::string level0 = fxtest::texel_difference(reinterpret_cast<const uint8_t *>(gl.data()), p);
    if (!level0.empty()) return ::testing::AssertionFailure() << "GL level 0: " << level0;
  }
  return ::testing::AssertionSuccess();
}

struct Case {
  std::string name;  // a file name: it gives the format
  File bytes;
  Picture picture;  // what the file shows; width 0: the reader refuses it
};

inline const Picture kRefused{};

// Texture_InitSystem once a process (each makes a new scratch record).
inline void start_textures() {
  static const bool started = (fx::Texture_InitSystem(), true);
  (void)started;
}

// The reader's verdict and declared size for each case, bytes alone.
inline void expect_verdicts(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    ofx::texture::Plan plan;
    const bool accepted = plans(c.name, c.bytes, plan);
    EXPECT_EQ(accepted, c.picture.width != 0) << c.name;
    if (!accepted || c.picture.width == 0) continue;
    EXPECT_EQ(plan.width, uint32_t(c.picture.width)) << c.name;
    EXPECT_EQ(plan.height, uint32_t(c.picture.height)) << c.name;
  }
}

// Each case through Texture_Load: the refused ones give 0 with no GL call,
// the others the texture of their picture (or 0, where this FreeImage
// cannot read the format at all). Needs a GL context.
inline void expect_loads(const std::vector<Case> &cases) {
  start_textures();
  texture_test::ImageDir dir;
  for (const Case &c : cases) {
    const std::string file = dir.path(c.name);
    fxtest::write_file(file, c.bytes);
    if (c.picture.width == 0) {
      EXPECT_TRUE(refusal_test::refused(file, c.bytes)) << c.name;
      continue;
    }
    if (!FreeImage_FIFSupportsReading(format_of(c.name))) {  // a FreeImage built without the codec
      EXPECT_EQ(fx::Texture_Load(file.c_str()), 0) << c.name;
      continue;
    }
    EXPECT_TRUE(holds(fxtest::held(fx::Texture_Load(file.c_str())), c.picture)) << c.name;
  }
}
// Every cut of a valid file (each of its prefixes, down to one byte): the
// reader refuses it, or, where it admits the prefix, Texture_Load gives no
// texture (the decoder refused it) or a whole one of the size the reader
// declared; the sanitizer lane sees any read past the file. Needs a GL
// context; returns how many prefixes were admitted.
inline int expect_every_cut_refused_or_whole(const std::string &name, const File &file) {
  start_textures();
  texture_test::ImageDir dir;
  int admitted = 0;
  for (size_t n = 1; n < file.size(); ++n) {
    ofx::texture::Plan plan;
    if (!plans(name, file.data(), n, plan)) continue;
    ++admitted;
    const std::string path = dir.path(std::to_string(n) + "_" + name);
    fxtest::write_file(path, File(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));
    const ofx_handle t = fxtest::held(fx::Texture_Load(path.c_str()));
    if (t == 0) continue;
    EXPECT_EQ(fx::Texture_Width(t), int(plan.crop_width != 0 ? plan.crop_width : plan.width))
        << name << " cut to " << n;
    EXPECT_EQ(fx::Texture_Height(t), int(plan.crop_height != 0 ? plan.crop_height : plan.height))
        << name << " cut to " << n;
  }
  return admitted;
}

// The same without a GL context: every prefix refused.
inline void expect_every_cut_refused(const std::string &name, const File &file) {
  int admitted = 0;
  for (size_t n = 1; n < file.size(); ++n) {
    ofx::texture::Plan plan;
    if (plans(name, file.data(), n, plan) && admitted++ < 3)
      ADD_FAILURE() << name << " cut to " << n << " of " << file.size() << " bytes is admitted";
  }
  EXPECT_EQ(admitted, 0) << name;
}

}  // namespace image_cases
