// ZintuFx utilities: speed, the byte shuffle and the file reader. None needs a
// GL context, so these are plain tests.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <sys/resource.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

#include "fx.h"

namespace {

constexpr std::size_t P = 3;  // the pivot the library documents

// The arrangement the shuffle promises, stated position by position (not as
// the exchange loop) for strings of at least P + 1 bytes.
std::string arranged(const std::string &s) {
  const std::size_t L = s.size();
  std::string r(L, '?');
  r[0] = s[P];
  for (std::size_t i = 1; i < P; ++i) r[i] = s[i - 1];
  r[P] = L >= P + 2 ? s[L - 1] : s[P - 1];
  if (L >= P + 2) r[P + 1] = s[P - 1];
  for (std::size_t i = P + 2; i < L; ++i) r[i] = s[i - 1];
  return r;
}

std::string shuffled(const std::string &s) { return fx::ShuffleString(s.c_str()); }

}  // namespace

TEST(ZintuUtilities, SpeedIsAlways53) {
  EXPECT_EQ(fx::speed(), 53);
  EXPECT_EQ(fx::speed(), 53);
}

TEST(ZintuShuffle, PermutationTable) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"a", "a"},  // shorter than the pivot: unchanged
      {"ab", "ab"},
      {"abcd", "dabc"},  // P + 1 bytes: rotated right by one
      {"abcde", "dabec"},
      {"abcdefgh", "dabhcefg"},
      {"0123456789", "3019245678"},
      // Bytes above 127 move as bytes: "été" in UTF-8 is C3 A9 74 C3 A9.
      {"\xC3\xA9t\xC3\xA9", "\xC3\xC3\xA9\xA9t"},
      {"\x80\xFF\x7F\x01\xFE", "\x01\x80\xFF\xFE\x7F"},
  };
  for (const auto &c : cases) EXPECT_EQ(shuffled(c.in), c.out) << "from \"" << c.in << "\"";
}

TEST(ZintuShuffle, LongStringsFollowTheArrangement) {
  for (std::size_t length : {P + 1, P + 2, P + 3, std::size_t{64}, std::size_t{1000}}) {
    std::string s(length, ' ');
    for (std::size_t i = 0; i < length; ++i) s[i] = static_cast<char>(1 + i % 255);  // no zero byte
    const std::string r = shuffled(s);
    EXPECT_EQ(r, arranged(s)) << length;
  }
}

TEST(ZintuShuffle, PivotLengthPutsTheTerminatorFirst) {
  // Exactly P bytes: the zero lands in front, the argument's bytes behind it.
  const char *r = fx::ShuffleString("abc");
  EXPECT_EQ(std::strlen(r), 0u);
  EXPECT_EQ(std::memcmp(r, "\0abc", P + 1), 0);
}

TEST(ZintuShuffle, PreviousResultMayComeBackAndNullIsEmpty) {
  const char *first = fx::ShuffleString("abcdefgh");
  const char *second = fx::ShuffleString(first);  // released only after it was copied
  EXPECT_EQ(std::string(second), arranged("dabhcefg"));

  const std::string again = fx::ShuffleString("hello, world");
  EXPECT_EQ(std::string(fx::ShuffleString("hello, world")), again);

  const char *text = "unchanged";
  fx::ShuffleString(text);
  EXPECT_STREQ(text, "unchanged");

  const char *empty = fx::ShuffleString(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
}

#if !defined(__SANITIZE_ADDRESS__)
namespace {

// Leaves the process no room for another `bytes`: on Linux by capping the
// address space just above what is in use, in the 32-bit Windows build by
// reserving every free block of the 2 GB address space. Undone on release().
class MemoryCap {
 public:
  explicit MemoryCap(std::size_t bytes) {
#  ifdef _WIN32
    for (std::size_t block = std::size_t{1} << 30; block >= bytes / 4; block /= 2)
      while (void *p = VirtualAlloc(nullptr, block, MEM_RESERVE, PAGE_NOACCESS)) reserved_.push_back(p);
#  else
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    ok_ = getrlimit(RLIMIT_AS, &old_) == 0;
    rlimit capped = old_;
    capped.rlim_cur = pages * 4096ul + bytes / 4;
    ok_ = ok_ && setrlimit(RLIMIT_AS, &capped) == 0;
#  endif
  }
  bool ok() const { return ok_; }
  void release() {
#  ifdef _WIN32
    for (void *p : reserved_) VirtualFree(p, 0, MEM_RELEASE);
    reserved_.clear();
#  else
    setrlimit(RLIMIT_AS, &old_);
#  endif
  }
  ~MemoryCap() { release(); }

 private:
  bool ok_ = true;
#  ifdef _WIN32
  std::vector<void *> reserved_;
#  else
  rlimit old_{};
#  endif
};

}  // namespace

// With no room left, the copy cannot be allocated: the result is an empty
// string and the process lives on.
TEST(ZintuShuffle, AllocationFailureGivesAnEmptyString) {
  const std::string big(64u << 20, 'x');
  MemoryCap cap(big.size());
  ASSERT_TRUE(cap.ok());
  const char *r = fx::ShuffleString(big.c_str());
  const bool empty = r != nullptr && r[0] == '\0';
  cap.release();
  EXPECT_TRUE(empty);
  EXPECT_EQ(std::string(fx::ShuffleString("abcd")), "dabc") << "works again once memory is there";
}
#endif

namespace {

// A folder of real files, removed afterwards.
class ZintuStreamFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("zintu-stream-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string file(const char *name, const std::string &bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string missing() const { return (dir_ / "missing.bin").string(); }
  std::filesystem::path dir_;
};

}  // namespace

TEST_F(ZintuStreamFile, CopiesTheFirstBytesAndLeavesTheRest) {
  const std::string mixed("a\r\nb\0\n\r\0c\n\r\r\0", 13);
  struct Case {
    const char *what;
    std::string path;
    int32_t count;
    int32_t result;
    std::string copied;  // the buffer's leading bytes afterwards; the rest stays 0xEE
  };
  const Case cases[] = {
      {"missing file", missing(), 10, 0, ""},
      {"3 bytes, count 10", file("three.bin", "xyz"), 10, 1, "xyz"},
      {"count 0", file("zero.bin", "xyz"), 0, 1, ""},
      {"count 1", file("one.bin", "xyz"), 1, 1, "x"},
      {"negative count reads nothing", file("negative.bin", "xyz"), -5, 1, ""},
      {"count below the size", file("long.bin", "0123456789"), 4, 1, "0123"},
      {"empty file", file("empty.bin", ""), 8, 1, ""},
      {"line ends and zero bytes exactly", file("mixed.bin", mixed), 13, 1, mixed},
  };
  for (const auto &c : cases) {
    std::vector<char> buffer(16, '\xEE');
    EXPECT_EQ(fx::streamFile(c.path.c_str(), reinterpret_cast<intptr_t>(buffer.data()), c.count), c.result) << c.what;
    std::string expected = c.copied;
    expected.resize(buffer.size(), '\xEE');
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected) << c.what;
  }
}

TEST_F(ZintuStreamFile, NullNameOrBufferReadsNothing) {
  const std::string path = file("three.bin", "xyz");
  std::vector<char> buffer(4, '\xEE');
  EXPECT_EQ(fx::streamFile(nullptr, reinterpret_cast<intptr_t>(buffer.data()), 3), 0);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(4, '\xEE'));
  EXPECT_EQ(fx::streamFile(path.c_str(), 0, 3), 0);
  EXPECT_EQ(fx::streamFile(path.c_str(), 0, 1), 0);
  EXPECT_EQ(fx::streamFile(path.c_str(), 0, 0), 1) << "nothing to write: only whether it opens";
}

TEST_F(ZintuStreamFile, OnlyRegularFilesAreRead) {
  // Each of these opens (or exists) under its name but is no plain file: a
  // FIFO without a writer would block the caller, a device yields endless bytes.
  std::vector<std::pair<const char *, std::string>> names = {{"directory", dir_.string()}};
#ifdef _WIN32
  names.push_back({"the NUL device", "NUL"});
  names.push_back({"the console", "CON"});
#else
  const std::string fifo = (dir_ / "pipe.bin").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  names.push_back({"FIFO without a writer", fifo});
  names.push_back({"/dev/zero", "/dev/zero"});
  names.push_back({"/dev/null", "/dev/null"});
#endif
  for (const auto &[what, path] : names) {
    std::vector<char> buffer(8, '\xEE');
    EXPECT_EQ(fx::streamFile(path.c_str(), reinterpret_cast<intptr_t>(buffer.data()), 8), 0) << what;
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(8, '\xEE')) << what;
  }
}

#ifndef _WIN32
// The lowest descriptor number free now: what the next open gets.
int lowest_free_descriptor() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(fd);
  return fd;
}

// A host without standard input (closed by a daemon or a GUI launcher) hands
// descriptor 0 to the next open; every call must give its descriptor back.
TEST_F(ZintuStreamFile, DescriptorZeroIsAFileLikeAnyAndNoneIsKept) {
  ::close(0);  // this test runs in a process of its own
  ASSERT_EQ(lowest_free_descriptor(), 0);
  const std::string path = file("three.bin", "xyz");
  std::vector<char> buffer(4, '\xEE');
  EXPECT_EQ(fx::streamFile(path.c_str(), reinterpret_cast<intptr_t>(buffer.data()), 3), 1);
  EXPECT_EQ(std::string(buffer.data(), 4), "xyz\xEE");
  EXPECT_EQ(lowest_free_descriptor(), 0) << "the file's descriptor stayed open";
  EXPECT_EQ(fx::streamFile(dir_.string().c_str(), reinterpret_cast<intptr_t>(buffer.data()), 3), 0)
      << "a directory at descriptor 0 is still no plain file";
  EXPECT_EQ(fx::streamFile(missing().c_str(), reinterpret_cast<intptr_t>(buffer.data()), 3), 0);
  EXPECT_EQ(lowest_free_descriptor(), 0) << "the directory's descriptor stayed open";
}
#endif
