// Damaged image files the image fuzzer found (tests/data/images/hostile/,
// each named after the fault it showed in FreeImage or GLU): every one loads
// as 0 or as a whole texture, under the sanitizers too.
#include <GL/glew.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "held.h"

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

}  // namespace

TEST_F(GLTest, EveryHostileFixtureLoadsAsZeroOrAWholeTexture) {
  fx::Texture_InitSystem();
  const std::vector<std::string> files = files_in("hostile");
  ASSERT_FALSE(files.empty());
  for (const std::string &file : files) {
    const ofx_handle t = held(fx::Texture_Load(file.c_str()));
    if (t == 0) continue;
    const int w = fx::Texture_Width(t), h = fx::Texture_Height(t);
    EXPECT_GT(w, 0) << file;
    EXPECT_GT(h, 0) << file;
    // The client copy covers the whole picture: its last pixel is readable.
    if (w > 0 && h > 0) {
      EXPECT_LE(fx::Texture_PickRed(t, w - 1, h - 1), 255) << file;
    }
  }
}
