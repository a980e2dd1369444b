// The mipmap chain of a loaded picture: GLU gets the picture already at the
// power-of-two size it would choose, rescaled with its own filter, so that no
// size loses texels and nothing past the picture is read; and a chain that GL
// could not hold is reported, without taking the host's pending GL errors.
#include <GL/glew.h>
// GLU after GLEW; the test calls it itself to see what GLU alone gives.
#include <GL/glu.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>

#  include "iat_hook.h"
#else
#  include <dlfcn.h>
#  include <sys/mman.h>
#  include <sys/resource.h>
#  include <unistd.h>
#endif

#include "fx.h"
#include "gl_context.h"
#include "glu_chain.h"
#include "held.h"
#include "recorder.h"
#include "texture/mipmaps.h"
#include "texture/pow2_scale.h"
#include "texture_images.h"

using fxtest::GLTest;
using ofx::texture::upload_with_mipmaps;

namespace {

using Texels = std::vector<uint8_t>;

struct Size {
  int width, height;
};

std::ostream &operator<<(std::ostream &os, const Size &s) { return os << s.width << " x " << s.height; }

// Every size from 1 x 1 to 12 x 12, then larger ones of each kind: both sides
// rounded, the width a power of two and the height not, and the other way.
std::vector<Size> sizes() {
  std::vector<Size> out;
  for (int h = 1; h <= 12; ++h) {
    for (int w = 1; w <= 12; ++w) out.push_back({w, h});
  }
  for (Size s : {Size{33, 17}, Size{37, 23}, Size{100, 60}, Size{1000, 700}, Size{1024, 700}, Size{700, 1024},
                 Size{640, 480}, Size{1, 700}, Size{700, 1}, Size{96, 64}})
    out.push_back(s);
  return out;
}

struct Level {
  GLint width = 0, height = 0;
  Texels texels;
};

// Every level GL holds for the texture bound to GL_TEXTURE_2D, read back.
std::vector<Level> chain() {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<Level> out;
  for (GLint level = 0;; ++level) {
    Level l;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &l.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &l.height);
    if (l.width == 0) break;
    l.texels.resize(size_t(l.width) * l.height * 4);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, l.texels.data());
    const bool last = l.width == 1 && l.height == 1;
    out.push_back(std::move(l));
    if (last) break;
  }
  return out;
}

// A new texture bound to GL_TEXTURE_2D, as the loader has it when it uploads.
GLuint new_texture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  return name;
}

// The chain upload_with_mipmaps makes of a picture.
std::vector<Level> uploaded(const Texels &picture, Size s) {
  const GLuint name = new_texture();
  EXPECT_TRUE(upload_with_mipmaps(picture.data(), s.width, s.height)) << s;
  std::vector<Level> out = chain();
  glDeleteTextures(1, &name);
  return out;
}

// The chain GLU alone makes of it: level 0, then gluBuild2DMipmaps on the
// picture, as the loader did before. GLU reads a texel past the end of some
// pictures, so it gets a copy with a spare row.
std::vector<Level> glu_alone(const Texels &picture, Size s) {
  Texels padded(picture);
  padded.resize(picture.size() + size_t(s.width) * 4);
  const GLuint name = new_texture();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, s.width, s.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, padded.data());
  EXPECT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, padded.data()), 0)
      << s;
  std::vector<Level> out = chain();
  glDeleteTextures(1, &name);
  return out;
}

constexpr uint8_t kColour[4] = {200, 100, 50, 255};

Texels uniform(Size s, const uint8_t (&colour)[4] = kColour) {
  Texels out(size_t(s.width) * s.height * 4);
  for (size_t i = 0; i < out.size(); ++i) out[i] = colour[i % 4];
  return out;
}

Texels noise(Size s, unsigned seed) {
  std::mt19937 random(seed);
  Texels out(size_t(s.width) * s.height * 4);
  for (uint8_t &b : out) b = static_cast<uint8_t>(random());
  return out;
}

bool row_is(const Level &l, GLint y, const uint8_t (&colour)[4]) {
  for (GLint x = 0; x < l.width; ++x) {
    if (std::memcmp(&l.texels[(size_t(y) * l.width + x) * 4], colour, 4) != 0) return false;
  }
  return true;
}

std::string describe(const std::vector<Level> &levels) {
  std::string out;
  for (const Level &l : levels) out += " " + std::to_string(l.width) + "x" + std::to_string(l.height);
  return out;
}

}  // namespace

// GLU alone leaves black rows at the bottom of level 0 and below for some
// sizes (a width rounded while the height is a power of two already: 3 x 2,
// 5 x 4, 10 x 8); the upload gives a uniform chain for every size, of the
// length GLU gives.
TEST_F(GLTest, UniformPictureGivesUniformLevelsAtEverySize) {
  constexpr uint8_t white[4] = {255, 255, 255, 255}, dim[4] = {1, 2, 3, 4};
  std::string glu_black;
  for (const Size s : sizes()) {
    const std::vector<Level> glu = glu_alone(uniform(s), s);
    bool glu_uniform = true;
    for (const Level &l : glu) {
      for (GLint y = 0; y < l.height; ++y) glu_uniform = glu_uniform && row_is(l, y, kColour);
    }
    if (!glu_uniform) glu_black += " " + std::to_string(s.width) + "x" + std::to_string(s.height);

    for (const auto *colour : {&kColour, &white, &dim}) {
      const std::vector<Level> ours = uploaded(uniform(s, *colour), s);
      ASSERT_EQ(describe(ours), describe(glu)) << s;
      for (size_t level = 0; level < ours.size(); ++level) {
        for (GLint y = 0; y < ours[level].height; ++y) {
          ASSERT_TRUE(row_is(ours[level], y, *colour))
              << s << ", colour " << int((*colour)[0]) << ": level " << level << " row " << y;
        }
      }
    }
  }
  std::printf("sizes GLU alone leaves non-uniform:%s\n", glu_black.c_str());
}

// Wherever GLU alone is right, the upload gives its chain byte for byte: for
// most sizes every row, and for those GLU blackens every row but the ones it
// blackens (found from a uniform picture, where a right row keeps its colour).
TEST_F(GLTest, ChainEqualsGluAloneWhereverGluIsRight) {
  unsigned seed = 1;
  size_t rows_compared = 0, rows_left_out = 0;
  for (const Size s : sizes()) {
    const std::vector<Level> probe = glu_alone(uniform(s), s);
    const Texels picture = noise(s, seed++);
    const std::vector<Level> ours = uploaded(picture, s), glu = glu_alone(picture, s);
    ASSERT_EQ(describe(ours), describe(glu)) << s;
    ASSERT_EQ(describe(probe), describe(glu)) << s;
    std::vector<bool> wrong;  // the rows of the level before that GLU got wrong
    for (size_t level = 0; level < ours.size(); ++level) {
      const size_t row_bytes = size_t(ours[level].width) * 4;
      // A row is wrong where its colour changed, or where it is made from a
      // wrong row of the level before: the change halves at each level and
      // soon rounds away.
      std::vector<bool> now(ours[level].height);
      for (GLint y = 0; y < ours[level].height; ++y) {
        const bool from_wrong = !wrong.empty() && (wrong.size() == 1 ? wrong[0] : wrong[2 * y] || wrong[2 * y + 1]);
        now[y] = from_wrong || !row_is(probe[level], y, kColour);
      }
      wrong = now;
      for (GLint y = 0; y < ours[level].height; ++y) {
        if (wrong[y]) {
          ++rows_left_out;
          continue;
        }
        ++rows_compared;
        ASSERT_EQ(std::memcmp(&ours[level].texels[y * row_bytes], &glu[level].texels[y * row_bytes], row_bytes), 0)
            << s << ": level " << level << " row " << y;
      }
    }
  }
  EXPECT_GT(rows_left_out, 0u) << "GLU blackened no row: the comparison shows nothing of the rows it gets wrong";
  EXPECT_GT(rows_compared, 10 * rows_left_out);
}

namespace {

// A picture whose last byte is the last one before a page that may not be
// read: any read past the picture faults.
class GuardedPicture {
 public:
  explicit GuardedPicture(const Texels &picture) {
    const size_t bytes = picture.size();
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
#else
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
    span_ = (bytes + page_ - 1) / page_ * page_ + page_;
#ifdef _WIN32
    base_ = static_cast<uint8_t *>(VirtualAlloc(nullptr, span_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (base_ != nullptr) VirtualProtect(base_ + span_ - page_, page_, PAGE_NOACCESS, &old);
#else
    void *p = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t *>(p);
    if (base_ != nullptr) mprotect(base_ + span_ - page_, page_, PROT_NONE);
#endif
    bytes_ = bytes;
    if (base_ != nullptr) std::memcpy(data(), picture.data(), bytes);
  }
  ~GuardedPicture() {
#ifdef _WIN32
    if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
#else
    if (base_ != nullptr) munmap(base_, span_);
#endif
  }
  GuardedPicture(const GuardedPicture &) = delete;
  GuardedPicture &operator=(const GuardedPicture &) = delete;
  uint8_t *data() const { return base_ + span_ - page_ - bytes_; }
  bool ok() const { return base_ != nullptr; }

 private:
  uint8_t *base_ = nullptr;
  size_t page_ = 0, span_ = 0, bytes_ = 0;
};

}  // namespace

// GLU alone reads one texel past the picture when the width is a power of two
// and the height is not (4 x 6, 2 x 3, 1024 x 700); the upload reads nothing
// past it at any size, so its pictures need no spare row.
TEST_F(GLTest, NothingPastThePictureIsRead) {
  for (const Size s : sizes()) {
    const Texels picture = uniform(s);
    GuardedPicture guarded(picture);
    ASSERT_TRUE(guarded.ok());
    ASSERT_EQ(std::memcmp(guarded.data(), picture.data(), picture.size()), 0);
    const GLuint name = new_texture();
    EXPECT_TRUE(upload_with_mipmaps(guarded.data(), s.width, s.height)) << s;
    glDeleteTextures(1, &name);
  }
}

// The rescale on its own, at every ratio from 40 times smaller to 32 times
// larger, not only the near powers of two that uploads use: a uniform picture
// stays uniform, nothing around it is read and nothing past the output written.
TEST(Pow2Scale, UniformPictureStaysUniformAtEveryRatio) {
  for (int in_h = 1; in_h <= 40; in_h += 3) {
    for (int in_w = 1; in_w <= 40; ++in_w) {
      const Texels picture = uniform({in_w, in_h});
      GuardedPicture guarded(picture);
      ASSERT_TRUE(guarded.ok());
      for (int out_h = 1; out_h <= 32; out_h *= 2) {
        for (int out_w = 1; out_w <= 32; out_w *= 2) {
          // A spare texel past the output, which must keep its bytes.
          Texels out(size_t(out_w) * out_h * 4 + 4, 0xA5);
          ofx::texture::scale_like_glu(guarded.data(), in_w, in_h, out.data(), out_w, out_h);
          ASSERT_EQ(Texels(out.end() - 4, out.end()), Texels(4, 0xA5))
              << in_w << " x " << in_h << " to " << out_w << " x " << out_h << ": written past the output";
          out.resize(out.size() - 4);
          Level l{out_w, out_h, out};
          for (GLint y = 0; y < out_h; ++y)
            ASSERT_TRUE(row_is(l, y, kColour))
                << in_w << " x " << in_h << " to " << out_w << " x " << out_h << ", row " << y;
        }
      }
    }
  }
}

// A side exactly halved on both axes: every output texel is the rounded mean
// of its 2 x 2 block, (a + b + c + d + 2) / 4, as GLU halves. A noisy picture,
// so that a block read at the wrong place shows.
TEST(Pow2Scale, ExactHalvingGivesTheRoundedMeanOfEachBlock) {
  for (const Size out : {Size{1, 1}, Size{2, 1}, Size{1, 2}, Size{3, 5}, Size{8, 4}, Size{16, 16}}) {
    const Size in{out.width * 2, out.height * 2};
    const Texels picture = noise(in, unsigned(out.width * 31 + out.height));
    GuardedPicture guarded(picture);
    ASSERT_TRUE(guarded.ok());
    Texels got(size_t(out.width) * out.height * 4);
    ofx::texture::scale_like_glu(guarded.data(), in.width, in.height, got.data(), out.width, out.height);
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        for (int k = 0; k < 4; ++k) {
          auto at = [&](int ix, int iy) { return int(picture[(size_t(iy) * in.width + ix) * 4 + k]); };
          const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
          ASSERT_EQ(int(got[(size_t(y) * out.width + x) * 4 + k]), (sum + 2) / 4)
              << in << " to " << out << ", texel " << x << ", " << y << ", channel " << k;
        }
      }
    }
  }
}

namespace {

// How often glGetError was called while counting. On Linux the test
// executable's definition comes first for every module (it is linked with
// -rdynamic); on Windows the import of this executable, which holds the
// upload code, is pointed at a counter.
int get_error_count = 0;
bool counting_get_error = false;

#ifdef _WIN32
GLenum(GLAPIENTRY *real_get_error)() = nullptr;
GLenum GLAPIENTRY counted_get_error() {
  if (counting_get_error) ++get_error_count;
  return real_get_error();
}
// What the upload handed GLU, recorded here: on Windows the recorder patches
// only the libraries' imports, and the upload is compiled into this executable.
GLint(GLAPIENTRY *real_build)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void *) = nullptr;
rec::Calls builds;
GLint GLAPIENTRY recorded_build(GLenum a, GLint b, GLsizei c, GLsizei d, GLenum e, GLenum f, const void *g) {
  if (counting_get_error) builds.push_back(rec::call("gluBuild2DMipmaps", a, b, c, d, e, f, g));
  return real_build(a, b, c, d, e, f, g);
}
#else
extern "C" GLenum GLAPIENTRY glGetError() {
  using Fn = GLenum(GLAPIENTRY *)();
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glGetError"));
  if (counting_get_error) ++get_error_count;
  return real();
}
#endif

// Watches one upload, made directly or by the library: the gluBuild2DMipmaps
// calls it makes and whether it calls glGetError. On Windows the library's GLU
// calls reach the recorder, which patches only the libraries' imports, and
// this executable's imports (the upload compiled into it) are patched here;
// the library may not import glGetError at all, which is as good.
class Watch {
 public:
  Watch() {
#ifdef _WIN32
    const HMODULE self = GetModuleHandleA(nullptr), library = GetModuleHandleA("OrvaneFx.dll");
    real_get_error = reinterpret_cast<decltype(real_get_error)>(
        iat_hook(self, "opengl32.dll", "glGetError", reinterpret_cast<void *>(counted_get_error)));
    real_build = reinterpret_cast<decltype(real_build)>(
        iat_hook(self, "glu32.dll", "gluBuild2DMipmaps", reinterpret_cast<void *>(recorded_build)));
    library_get_error_ = library == nullptr ? nullptr
                                            : iat_hook(library, "opengl32.dll", "glGetError",
                                                       reinterpret_cast<void *>(counted_get_error));
    builds.clear();
    ok_ = real_get_error != nullptr && real_build != nullptr && library != nullptr;
#else
    ok_ = true;
#endif
    rec::start();
    get_error_count = 0;
    counting_get_error = true;
  }
  // The gluBuild2DMipmaps calls; ends the watch.
  rec::Calls take() {
    counting_get_error = false;
    rec::Calls out = rec::only(rec::take(), {"gluBuild2DMipmaps", "gluBuild2DMipmapLevels"});
#ifdef _WIN32
    const HMODULE self = GetModuleHandleA(nullptr);
    iat_hook(self, "opengl32.dll", "glGetError", reinterpret_cast<void *>(real_get_error));
    iat_hook(self, "glu32.dll", "gluBuild2DMipmaps", reinterpret_cast<void *>(real_build));
    if (library_get_error_ != nullptr)
      iat_hook(GetModuleHandleA("OrvaneFx.dll"), "opengl32.dll", "glGetError", library_get_error_);
    out.insert(out.begin(), builds.begin(), builds.end());
#endif
    return out;
  }
  ~Watch() {
    if (counting_get_error) take();
  }
  Watch(const Watch &) = delete;
  Watch &operator=(const Watch &) = delete;
  int get_error_calls() const { return get_error_count; }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
#ifdef _WIN32
  void *library_get_error_ = nullptr;
#endif
};

}  // namespace

// GLU still builds the chain, from the picture at GLU's own power-of-two size
// (rescaled first where the picture is not of that size; handed over as it is
// where it is, for the levels below level 0 where GLU can make only those). The host's pack state is left as it was,
// and so is an error the host has not yet read: the upload never asks GL for errors.
TEST_F(GLTest, GluBuildsTheChainAndHostStateStays) {
  struct Case {
    Size picture, level0;
  };
  for (const Case c : {Case{{3, 2}, {4, 2}}, Case{{4, 4}, {4, 4}}, Case{{10, 6}, {8, 8}},
                       Case{{1000, 700}, {1024, 512}}, Case{{1, 1}, {1, 1}}}) {
    const GLuint name = new_texture();
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_PACK_ROW_LENGTH, 3);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 2);
    glPixelStorei(GL_PACK_SKIP_ROWS, 1);
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(0x7FFF);  // the host's own error, not yet read: GL_INVALID_ENUM
    const Texels picture = uniform(c.picture);
    Watch watch;
    ASSERT_TRUE(watch.ok());
    EXPECT_TRUE(upload_with_mipmaps(picture.data(), c.picture.width, c.picture.height)) << c.picture;
    EXPECT_EQ(watch.take(), fxtest::glu_chain_calls(c.picture.width, c.picture.height, c.level0.width, c.level0.height))
        << c.picture;
    EXPECT_EQ(watch.get_error_calls(), 0) << c.picture;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << c.picture;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.picture;
    for (const auto &[what, value] :
         {std::pair{GL_PACK_ALIGNMENT, 8}, std::pair{GL_PACK_ROW_LENGTH, 3}, std::pair{GL_PACK_SKIP_PIXELS, 2},
          std::pair{GL_PACK_SKIP_ROWS, 1}, std::pair{GL_UNPACK_ALIGNMENT, 1}}) {
      GLint v = -1;
      glGetIntegerv(what, &v);
      EXPECT_EQ(v, value) << c.picture << ", state 0x" << std::hex << what;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    const std::vector<Level> levels = chain();
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels[0].width, c.level0.width) << c.picture;
    EXPECT_EQ(levels[0].height, c.level0.height) << c.picture;
    glDeleteTextures(1, &name);
  }
}

TEST_F(GLTest, NoPictureNoUpload) {
  const uint8_t texel[4] = {1, 2, 3, 4};
  const GLuint name = new_texture();
  EXPECT_FALSE(upload_with_mipmaps(nullptr, 2, 2));
  EXPECT_FALSE(upload_with_mipmaps(texel, 0, 1));
  EXPECT_FALSE(upload_with_mipmaps(texel, 1, -1));
  GLint width = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 0) << "nothing was sent to GL";
  glDeleteTextures(1, &name);
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryCanRunOut = false;  // the sanitizer's allocator aborts instead of failing
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
constexpr bool kMemoryCanRunOut = false;
#  else
constexpr bool kMemoryCanRunOut = true;
#  endif
#else
constexpr bool kMemoryCanRunOut = true;
#endif

// While it lives, this process can get only a little more memory. On Linux
// its address-space limit is lowered to what it uses now plus `room`; in the
// 32-bit Windows build its address space is reserved but for two holes of
// `room` / 2 each, not next to each other (wine's GL driver allocates from the
// same space); `room` / 2 must be a power of two.
class MemorySqueeze {
 public:
  explicit MemorySqueeze(size_t room) {
#ifdef _WIN32
    const size_t hole = room / 2;
    for (size_t block = size_t{1} << 30; block >= (size_t{64} << 10); block >>= 1) {
      for (void *p; (p = VirtualAlloc(nullptr, block, MEM_RESERVE, PAGE_NOACCESS)) != nullptr;)
        reserved_.push_back({p, block});
    }
    // Where the layout left fewer than three reservations of the hole's
    // size (how the space splits depends on what else is loaded), a larger
    // one is cut into such pieces at its own addresses.
    auto holes = [&] {
      size_t n = 0;
      for (const auto &r : reserved_) n += r.second == hole;
      return n;
    };
    for (size_t i = 0; i < reserved_.size() && holes() < 3; ++i) {
      if (reserved_[i].second <= hole) continue;
      auto *base = static_cast<uint8_t *>(reserved_[i].first);
      const size_t pieces = reserved_[i].second / hole;
      VirtualFree(base, 0, MEM_RELEASE);
      reserved_[i].first = nullptr;
      for (size_t k = 0; k < pieces; ++k)
        if (void *q = VirtualAlloc(base + k * hole, hole, MEM_RESERVE, PAGE_NOACCESS)) reserved_.push_back({q, hole});
    }
    // Two reservations of the hole's size, not next to each other.
    int released = 0;
    const uint8_t *first = nullptr;
    for (auto &r : reserved_) {
      const auto *p = static_cast<const uint8_t *>(r.first);
      if (p == nullptr || r.second != hole || (first != nullptr && (p == first + hole || p + hole == first))) continue;
      VirtualFree(r.first, 0, MEM_RELEASE);
      r.first = nullptr;
      if (first == nullptr) first = p;
      if (++released == 2) break;
    }
    ok_ = released == 2;
#else
    long pages = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
      ok_ = std::fscanf(f, "%ld", &pages) == 1;
      std::fclose(f);
    }
    ok_ = ok_ && getrlimit(RLIMIT_AS, &saved_) == 0;
    rlimit tight = saved_;
    tight.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
    ok_ = ok_ && (saved_.rlim_cur == RLIM_INFINITY || tight.rlim_cur < saved_.rlim_cur) &&
          setrlimit(RLIMIT_AS, &tight) == 0;
#endif
  }
  ~MemorySqueeze() {
#ifdef _WIN32
    for (auto &r : reserved_) {
      if (r.first != nullptr) VirtualFree(r.first, 0, MEM_RELEASE);
    }
#else
    if (ok_) setrlimit(RLIMIT_AS, &saved_);
#endif
  }
  MemorySqueeze(const MemorySqueeze &) = delete;
  MemorySqueeze &operator=(const MemorySqueeze &) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
#ifdef _WIN32
  std::vector<std::pair<void *, size_t>> reserved_;
#else
  rlimit saved_{};
#endif
};

}  // namespace

// GL that runs out of memory for the chain still reports every level's size,
// and GLU reports success: the upload reads the levels back and reports the
// failure, leaving the host's pending error as it was. A 4096 x 4096 chain
// needs about 85 MB of GL in one piece; the squeeze leaves 64 MB (two 32 MB
// holes on Windows), enough for GLU's scratch (16 + 4 MB) and the read-back
// (16 MB).
TEST_F(GLTest, ChainGlCannotHoldIsNoSuccess) {
  if (!kMemoryCanRunOut) GTEST_SKIP() << "memory does not run out under AddressSanitizer: it aborts";
  constexpr Size s{4096, 4096};
  constexpr size_t kRoom = size_t{64} << 20;
  const Texels picture = uniform(s);
  while (glGetError() != GL_NO_ERROR) {
  }

  // What the loader saw before: GLU's success and every size, with no texels.
  const GLuint glu_name = new_texture();
  GLint glu_result = -1;
  {
    MemorySqueeze squeeze(kRoom);
    ASSERT_TRUE(squeeze.ok());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, s.width, s.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    glu_result =
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_OUT_OF_MEMORY)) << "GL did not run out of memory";
  EXPECT_EQ(glu_result, 0);
  GLint width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, s.width);
  glDeleteTextures(1, &glu_name);
  while (glGetError() != GL_NO_ERROR) {
  }

  const GLuint name = new_texture();
  glEnable(0x7FFF);  // the host's own error, not yet read: GL_INVALID_ENUM
  bool held = true;
  int get_error_calls = -1;
  {
    Watch watch;
    ASSERT_TRUE(watch.ok());
    MemorySqueeze squeeze(kRoom);
    ASSERT_TRUE(squeeze.ok());
    held = upload_with_mipmaps(picture.data(), s.width, s.height);
    get_error_calls = watch.get_error_calls();
  }
  EXPECT_FALSE(held);
  EXPECT_EQ(get_error_calls, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << "the host's error was taken or replaced";
  while (glGetError() != GL_NO_ERROR) {
  }

  // With the memory back, the same upload holds.
  EXPECT_TRUE(upload_with_mipmaps(picture.data(), s.width, s.height));
  glDeleteTextures(1, &name);
}

// Through the export, from files: Texture_Load hands GLU the picture at GLU's
// size, every level of a one-colour picture keeps its colour (GLU alone
// blackens the last rows of 3 x 2 and 10 x 4 and reads past the end of 4 x 6),
// and an error the host has not read yet is still there afterwards.
TEST_F(GLTest, LoadedPictureHasEveryLevelOfItsColour) {
  fx::Texture_InitSystem();
  texture_test::ImageDir dir;
  struct Case {
    Size picture, level0;
  };
  for (const Case c : {Case{{3, 2}, {4, 2}}, Case{{10, 4}, {8, 4}}, Case{{4, 6}, {4, 8}}, Case{{37, 23}, {32, 16}},
                       Case{{8, 8}, {8, 8}}}) {
    const texture_test::Rgba8 colour{kColour[0], kColour[1], kColour[2], 255};
    const std::string file = dir.save(
        texture_test::bitmap_of(c.picture.width, c.picture.height, 24,
                                std::vector<texture_test::Rgba8>(size_t(c.picture.width) * c.picture.height, colour)),
        FIF_PNG, std::to_string(c.picture.width) + "x" + std::to_string(c.picture.height) + ".png");
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(0x7FFF);  // the host's own error, not yet read: GL_INVALID_ENUM
    Watch watch;
    ASSERT_TRUE(watch.ok());
    const ofx_handle t = fxtest::held(fx::Texture_Load(file.c_str()));
    const rec::Calls builds = watch.take();
    ASSERT_NE(t, 0) << c.picture;
    EXPECT_EQ(builds, fxtest::glu_chain_calls(c.picture.width, c.picture.height, c.level0.width, c.level0.height))
        << c.picture;
    EXPECT_EQ(watch.get_error_calls(), 0) << c.picture;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << c.picture;
    // The loaded texture stays bound.
    const std::vector<Level> levels = chain();
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels[0].width, c.level0.width) << c.picture;
    EXPECT_EQ(levels[0].height, c.level0.height) << c.picture;
    EXPECT_EQ(levels.back().width * levels.back().height, 1) << c.picture;
    for (size_t level = 0; level < levels.size(); ++level) {
      for (GLint y = 0; y < levels[level].height; ++y)
        EXPECT_TRUE(row_is(levels[level], y, kColour)) << c.picture << ": level " << level << " row " << y;
    }
  }
}
