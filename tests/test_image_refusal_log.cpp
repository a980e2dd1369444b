// The reason a load gives no texture, as ORVANE_LOG writes it: one line a
// refused file, naming the step and, for a reader's verdict, the format's
// rule and the byte it broke at; nothing for a texture that loads, nothing
// at all with the variable unset. Each documented refusal of an image file
// has its expected line here, worked out from the file's own layout.
#ifdef _WIN32
#  include <windows.h>  // before GLEW, as the WGL window does
#endif
#include <GL/glew.h>

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#  include <sys/stat.h>
#endif

#include "fx.h"
#include "gl_context.h"
#include "held.h"
#include "test_pictures.h"
#include "texture/formats/table.h"
#include "texture/freeimage_format.h"
#include "texture/refusal.h"
#include "texture_images.h"

using fxtest::GLTest;
using texture_test::ImageDir;

namespace {

using Bytes = std::vector<uint8_t>;

void set_log(const std::string &where) {
#ifdef _WIN32
  SetEnvironmentVariableA("ORVANE_LOG", where.empty() ? nullptr : where.c_str());
#else
  if (where.empty()) unsetenv("ORVANE_LOG");
  else setenv("ORVANE_LOG", where.c_str(), 1);
#endif
}

Bytes read_bytes(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
void write_bytes(const std::string &path, const Bytes &b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}
std::string read_text(const std::string &path) {
  const Bytes b = read_bytes(path);
  return {b.begin(), b.end()};
}
uint32_t be32(const Bytes &b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint32_t le32(const Bytes &b, size_t at) {
  return b[at] | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void put16(std::string &s, uint32_t v, bool big) {
  s += big ? char(v >> 8) : char(v);
  s += big ? char(v) : char(v >> 8);
}
void put32be(std::string &s, uint32_t v) {
  put16(s, v >> 16, true);
  put16(s, v & 0xffff, true);
}

// The PNG chunk holding byte `at`: its start, by the chunks' length fields.
size_t png_chunk_at(const Bytes &png, size_t at) {
  size_t c = 8;
  while (c + 12 + be32(png, c) <= at) c += 12 + be32(png, c);
  return c;
}

// The same damage the bad-input table does to a written picture.
Bytes half(Bytes b) { return Bytes(b.begin(), b.begin() + static_cast<long>(b.size() / 2)); }
Bytes last_byte_gone(Bytes b) { return Bytes(b.begin(), b.end() - 1); }
Bytes corrupt_head(Bytes b) {
  for (size_t i = 10; i < 40 && i < b.size(); ++i) b[i] ^= static_cast<uint8_t>(0x5A + i);
  return b;
}
Bytes corrupt_mid(Bytes b) {
  for (size_t i = b.size() / 2; i < b.size() / 2 + 24 && i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37);
  return b;
}

std::string png_chunk(const char *type, const std::string &data) {
  std::string c;
  put32be(c, static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  c += body;
  put32be(c, FreeImage_ZLibCRC32(0, reinterpret_cast<BYTE *>(const_cast<char *>(body.data())),
                                 static_cast<DWORD>(body.size())));
  return c;
}

// The line for a refused `file`.
std::string line(const std::string &file, const std::string &reason) {
  std::string name;
  for (char c : file) name += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return "orvanefx: Texture_Load(\"" + name + "\"): " + reason + "\n";
}

class RefusalLog : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    fx::Texture_InitSystem();
    log_ = dir_.path("refusals.log");
    set_log(log_);
  }
  void TearDown() override {
    set_log("");
    GLTest::TearDown();
  }
  // What loading `file` logs, the log emptied first.
  std::string logged(const std::string &file) {
    std::filesystem::remove(log_);
    EXPECT_EQ(fx::Texture_Load(file.c_str()), 0) << file;
    return read_text(log_);
  }
  // A 7 x 5 picture written by FreeImage in `format` at `bpp`, its bytes.
  Bytes written(FREE_IMAGE_FORMAT format, int bpp, const std::string &name) {
    FIBITMAP *base = fxtest::test_picture(7, 5);
    FIBITMAP *dib = bpp == 8 ? FreeImage_ConvertTo8Bits(base) : bpp == 32 ? FreeImage_ConvertTo32Bits(base) : base;
    if (dib != base) FreeImage_Unload(base);
    return read_bytes(dir_.save(dib, format, name));
  }

  ImageDir dir_;
  std::string log_;
};

TEST_F(RefusalLog, EachDocumentedRefusalNamesItsStepAndRule) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::string reason;  // after the file name
  };
  std::vector<Case> cases;

  const Bytes png = written(FIF_PNG, 24, "24bpp_7x5.png");
  const Bytes bmp24 = written(FIF_BMP, 24, "24bpp_7x5.bmp");
  const Bytes bmp8 = written(FIF_BMP, 8, "8bpp_7x5.bmp");
  const Bytes tga24 = written(FIF_TARGA, 24, "24bpp_7x5.tga");
  const Bytes tga32 = written(FIF_TARGA, 32, "32bpp_7x5.tga");
  ASSERT_TRUE(png.size() > 60 && bmp24.size() > 60 && bmp8.size() > 60 && tga24.size() > 60 && tga32.size() > 60);

  cases.push_back({"empty.png", {}, "empty file"});
  cases.push_back({"noextension", png, "no image format by that name"});
  cases.push_back({"text.png", Bytes{'h', 'e', 'l', 'l', 'o', '\n'},
                   "signature: the file does not begin as the format's files do"});
  cases.push_back({"png_named.bmp", png, "signature: the file does not begin as the format's files do"});
  cases.push_back({"png_named.pict", png, "format refused: the decoder loops for ever at the end of its input"});

  // A cut PNG: the chunk the cut falls in claims more than is left.
  {
    const Bytes b = half(png);
    const size_t c = png_chunk_at(png, b.size());
    cases.push_back({"trunc_half_24bpp_7x5.png", b,
                     "PNG reader: chunk " + std::string(b.size() < c + 12 ? "cut short" : "length") + " at byte " +
                         std::to_string(c)});
  }
  // IHDR's length field (bytes 8-11) flipped to 0x00006468: past the file.
  cases.push_back({"corrupt_head_24bpp_7x5.png", corrupt_head(png), "PNG reader: chunk length at byte 8"});
  // Bytes inside a chunk overwritten: its CRC, after its data, is wrong.
  {
    const size_t c = png_chunk_at(png, png.size() / 2);
    cases.push_back({"corrupt_mid_24bpp_7x5.png", corrupt_mid(png),
                     "PNG reader: chunk CRC at byte " + std::to_string(c + 8 + be32(png, c))});
  }
  // BMP: the rows start at the file header's offset field (byte 10).
  cases.push_back({"trunc_half_24bpp_7x5.bmp", half(bmp24),
                   "BMP reader: pixels cut short at byte " + std::to_string(le32(bmp24, 10))});
  cases.push_back({"trunc_lastbyte_8bpp_7x5.bmp", last_byte_gone(bmp8),
                   "BMP reader: pixels cut short at byte " + std::to_string(le32(bmp8, 10))});
  // The info header's size (bytes 14-17) flipped to 0x6b6a6940.
  cases.push_back({"corrupt_head_24bpp_7x5.bmp", corrupt_head(bmp24), "BMP reader: info header cut short at byte 14"});
  // TARGA: uncompressed pixels after the header, ID field and colour map.
  {
    const size_t at = 18 + tga24[0] + (tga24[1] == 1 ? (tga24[5] | tga24[6] << 8) * ((tga24[7] + 7) / 8) : 0);
    cases.push_back({"trunc_half_24bpp_7x5.tga", half(tga24),
                     "TARGA reader: pixels cut short or index past the map at byte " + std::to_string(at)});
  }
  // The pixel depth (byte 16), 32, flipped to 74.
  cases.push_back({"corrupt_head_32bpp_7x5.tga", corrupt_head(tga32), "TARGA reader: pixel depth at byte 16"});

  // More than 2^25 pixels: IHDR's width is at byte 16.
  {
    std::string p = "\x89PNG\r\n\x1a\n", ihdr;
    put32be(ihdr, 8193);
    put32be(ihdr, 4096);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);
    p += png_chunk("IHDR", ihdr) + png_chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
         png_chunk("IEND", "");
    cases.push_back({"budget_8193x4096.png", Bytes(p.begin(), p.end()),
                     "PNG reader: IHDR size empty or beyond the pixel budget at byte 16"});
  }
  // A 65535 x 65535 frame whose codes (from byte 24, after the 13-byte
  // screen, the 10-byte descriptor and the code size) make one pixel.
  {
    const std::string g(
        "GIF89a\xff\xff\xff\xff\x00\x00\x00"
        "\x2c\x00\x00\x00\x00\xff\xff\xff\xff\x00\x02\x02\x4c\x01\x00\x3b",
        29);
    cases.push_back({"frame_65535.gif", Bytes(g.begin(), g.end()),
                     "GIF reader: LZW codes short of the picture or past the palette at byte 24"});
  }
  // 101 scans of 11 bytes each after SOI (2) and the frame (13): the 101st
  // starts at 15 + 100 x 11.
  {
    std::string j = "\xff\xd8\xff\xc2";
    put16(j, 11, true);
    j += std::string("\x08\x00\x08\x00\x08\x01\x01\x11\x00", 9);
    for (int s = 0; s < 101; ++s) j += std::string("\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00\x00", 11);
    j += "\xff\xd9";
    cases.push_back({"scans_101.jpg", Bytes(j.begin(), j.end()),
                     "JPEG reader: scan before the frame or scans beyond the budget at byte 1115"});
  }

  for (const Case &c : cases) {
    const std::string file = dir_.path(c.name);
    write_bytes(file, c.bytes);
    EXPECT_EQ(logged(file), line(file, c.reason)) << c.name;
  }
}

TEST_F(RefusalLog, FilesThatAreNoPictureFileAndTheGLBudget) {
  const std::string missing = dir_.path("missing.png");
  EXPECT_EQ(logged(missing), line(missing, "cannot be opened"));
  const std::string folder = dir_.path("folder.png");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(logged(folder), line(folder, "not a regular file"));
#ifndef _WIN32
  const std::string fifo = dir_.path("fifo.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(logged(fifo), line(fifo, "not a regular file"));
#endif
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  ASSERT_GT(largest, 0);
  const int wide = largest + 1;
  const std::string file = dir_.save(fxtest::test_picture(wide, 1), FIF_PNG, "wide.png");
  EXPECT_EQ(logged(file),
            line(file, "budget: " + std::to_string(wide) + " x 1 beyond GL's " + std::to_string(largest)));
}

// Formats refused whatever the file holds give the format table's reason.
TEST_F(RefusalLog, RefusedFormatsGiveTheirReason) {
  const std::string dir = std::string(FX_TEST_DATA_DIR) + "/images/valid/";
  int seen = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir)) {
    const std::string ext = e.path().extension().string();
    if (ext != ".exr" && ext != ".j2k" && ext != ".jp2" && ext != ".pct") continue;
    const std::string file = e.path().string();
    const auto *row = ofx::texture::format_row(ofx::texture::image_format(FreeImage_GetFIFFromFilename(file.c_str())));
    ASSERT_TRUE(row != nullptr && row->refusal != nullptr) << file;
    EXPECT_EQ(logged(file), line(file, std::string("format refused: ") + row->refusal));
    ++seen;
  }
  EXPECT_EQ(seen, 4);
}

// Each damaged file refused gives one line: its format's refusal, or its
// reader's verdict with a rule inside the file. Where a file's name says
// what is damaged, that is the rule named.
TEST_F(RefusalLog, DamagedFilesNameTheirFormatsRule) {
  const std::string dir = std::string(FX_TEST_DATA_DIR) + "/images/hostile/";
  // The damage each name describes, as the reader's rule.
  const std::vector<std::pair<std::string, std::string>> named = {
      {"cut_rows_past_height.cut", "rows past the height"},
      {"gif_lzw_code_size.gif", "LZW code size"},
      {"iff_chunks_past_form.iff", "FORM length"},
      {"iff_second_bmhd.iff", "BMHD length or second BMHD"},
      {"png_idat_crc.png", "chunk CRC"},
      {"ras_colour_map_on_24_bits.ras", "colour map length"},
      {"tga_15_bit_postage_stamp.tga", "15-bit postage stamp"},
      {"tga_rle_cache_smaller_than_pixel.tga", "run-length cache smaller than a pixel"},
      {"tga_rle_packet_past_last_pixel.tga", "run-length packet past the last pixel or index past the map"},
      {"xbm_long_size_number.xbm", "size of more than 5 digits"},
      {"xpm_long_unknown_colour_name.xpm", "unknown colour name longer than 200 bytes"},
      {"xpm_colour_name_tail.xpm", "colour name cut short after a space"},
      {"psd_resource_without_signature.psd", "resource without its signature"},
  };
  int refused = 0, checked = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir)) {
    const std::string file = e.path().string(), name = e.path().filename().string();
    std::filesystem::remove(log_);
    const ofx_handle t = fxtest::held(fx::Texture_Load(file.c_str()));
    const std::string text = read_text(log_);
    if (t != 0) {
      EXPECT_EQ(text, "") << file;
      continue;
    }
    ++refused;
    const auto *row = ofx::texture::format_row(ofx::texture::image_format(FreeImage_GetFIFFromFilename(file.c_str())));
    ASSERT_NE(row, nullptr) << file;
    if (row->refusal != nullptr) {
      EXPECT_EQ(text, line(file, std::string("format refused: ") + row->refusal));
      continue;
    }
    // Its XPM comment is damaged ("#* XPM */").
    if (name == "xpm_short_pixel_row.xpm") {
      EXPECT_EQ(text, line(file, "signature: the file does not begin as the format's files do"));
      continue;
    }
    const std::string head = line(file, std::string(row->name) + " reader: ");
    ASSERT_EQ(text.compare(0, head.size() - 1, head, 0, head.size() - 1), 0) << text;
    const size_t at = text.rfind(" at byte ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_GT(at, head.size()) << "no rule named: " << text;
    EXPECT_LE(std::stoull(text.substr(at + 9)), std::filesystem::file_size(file))
        << text;  // at most where more was needed
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    for (const auto &[n, rule] : named)
      if (n == name) {
        EXPECT_EQ(text.substr(head.size() - 1, at - head.size() + 1), rule) << text;
        ++checked;
      }
  }
  EXPECT_EQ(refused, 47);
  EXPECT_EQ(checked, static_cast<int>(named.size()));
}

// The IDAT whose CRC is damaged is named at its CRC, after its data.
TEST_F(RefusalLog, AChunkCRCIsNamedWhereItLies) {
  const std::string file = std::string(FX_TEST_DATA_DIR) + "/images/hostile/png_idat_crc.png";
  const Bytes png = read_bytes(file);
  size_t c = 8;
  while (c + 8 <= png.size() && std::string(png.begin() + long(c) + 4, png.begin() + long(c) + 8) != "IDAT")
    c += 12 + be32(png, c);
  ASSERT_LT(c + 8, png.size());
  EXPECT_EQ(logged(file), line(file, "PNG reader: chunk CRC at byte " + std::to_string(c + 8 + be32(png, c))));
}

TEST_F(RefusalLog, NothingIsWrittenForATextureOrWithTheVariableUnset) {
  const std::string good = dir_.save(fxtest::test_picture(7, 5), FIF_PNG, "good.png");
  std::filesystem::remove(log_);
  EXPECT_NE(fxtest::held(fx::Texture_Load(good.c_str())), 0);
  EXPECT_FALSE(std::filesystem::exists(log_));

  set_log("");
  const std::string missing = dir_.path("missing.png");
  EXPECT_EQ(fx::Texture_Load(missing.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(log_));
}

// Lines append; a name cannot start a line of its own.
TEST_F(RefusalLog, LinesAppendAndNamesAreEscaped) {
  std::filesystem::remove(log_);
  const std::string a = dir_.path("a.png"), b = dir_.path("b\nc.png");
  fx::Texture_Load(a.c_str());
  fx::Texture_Load(b.c_str());
  std::string escaped = line(b, "cannot be opened");
  escaped.replace(escaped.find('\n'), 1, "\\x0a");
  EXPECT_EQ(read_text(log_), line(a, "cannot be opened") + escaped);
}

// Lines written from several threads at once stay whole, none mixed with
// another. The writer is driven directly: loading is for one thread only
// (the image library's name lookup keeps state of its own).
TEST_F(RefusalLog, LinesFromThreadsDoNotMix) {
  std::filesystem::remove(log_);
  constexpr int kThreads = 4, kLines = 50;
  std::vector<std::string> names;
  for (int t = 0; t < kThreads; ++t) names.push_back(dir_.path(std::string(300, char('a' + t)) + ".png"));
  std::vector<std::thread> threads;
  for (const std::string &name : names)
    threads.emplace_back([&name] {
      ofx::texture::refuse_step("cannot be opened");
      for (int i = 0; i < kLines; ++i) ofx::texture::log_refusal(name.c_str());
    });
  for (std::thread &t : threads) t.join();
  const std::string text = read_text(log_);
  int lines = 0;
  for (size_t at = 0; at < text.size(); ++lines) {
    const size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string got = text.substr(at, end + 1 - at);
    bool known = false;
    for (const std::string &name : names) known = known || got == line(name, "cannot be opened");
    EXPECT_TRUE(known) << got;
    at = end + 1;
  }
  EXPECT_EQ(lines, kThreads * kLines);
}

}  // namespace
