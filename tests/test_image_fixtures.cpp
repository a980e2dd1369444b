// Damaged image files the image fuzzer found (tests/data/images/hostile/,
// each named after the fault it showed in FreeImage or GLU). Those whose
// damage lies in what makes the picture are refused by the format's check;
// those whose damage the loader repairs or never hands on load whole, at
// the size their header gives.
#include <GL/glew.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "held.h"
#include "refusal.h"

using fxtest::GLTest;
using fxtest::held;

namespace {

std::vector<std::string> files_in(const char *folder) {
  std::vector<std::string> out;
  for (const auto &entry : std::filesystem::directory_iterator(std::string(FX_TEST_DATA_DIR) + "/images/" + folder))
    if (entry.is_regular_file()) out.push_back(entry.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The fixtures that load: their damage lies where the loader drops or repairs
// it (a thumbnail, an IPTC record, a grey file's colour map) or was GLU's, in
// the rescaling of a valid picture. Their size and last pixel, as the
// header and the picture give them.
struct Loads {
  const char *name;
  int width, height;
  int last[3];  // red, green, blue at (width - 1, height - 1)
};
const Loads kLoads[] = {
    {"jpeg_iptc_record_version_of_one_byte.jpg", 8, 8, {70, 38, 149}},
    {"psd_8bim_in_jpeg_thumbnail_tail.psd", 1, 2, {0, 0, 0}},
    {"tga_grey_rle_with_colour_map.tga", 1, 1, {8, 8, 8}},
};

}  // namespace

TEST_F(GLTest, EveryHostileFixtureIsRefusedByItsCheckOrLoadsWhole) {
  fx::Texture_InitSystem();
  const std::vector<std::string> files = files_in("hostile");
  ASSERT_FALSE(files.empty());
  int loaded = 0;
  for (const std::string &file : files) {
    const std::string name = std::filesystem::path(file).filename().string();
    const Loads *l = nullptr;
    for (const Loads &x : kLoads)
      if (name == x.name) l = &x;
    if (l == nullptr) {
      EXPECT_TRUE(refusal_test::refused(file));
      continue;
    }
    ++loaded;
    EXPECT_TRUE(refusal_test::reader_accepts(file, refusal_test::file_bytes(file))) << name;
    const ofx_handle t = held(fx::Texture_Load(file.c_str()));
    ASSERT_NE(t, 0) << name;
    EXPECT_EQ(fx::Texture_Width(t), l->width) << name;
    EXPECT_EQ(fx::Texture_Height(t), l->height) << name;
    const int x = l->width - 1, y = l->height - 1;
    EXPECT_EQ(
        (std::vector<int>{fx::Texture_PickRed(t, x, y), fx::Texture_PickGreen(t, x, y), fx::Texture_PickBlue(t, x, y)}),
        (std::vector<int>{l->last[0], l->last[1], l->last[2]}))
        << name << ": the client copy covers the whole picture";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << name;
  }
  EXPECT_EQ(loaded, static_cast<int>(std::size(kLoads))) << "a fixture of the table is missing from the folder";
}
