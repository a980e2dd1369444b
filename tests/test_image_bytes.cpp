// The fields the readers write into the copies they hand on: each value laid
// out byte by byte as its byte order defines, with every byte distinct and
// high bits set so that a swapped, shifted or dropped byte shows, and read
// back by Bytes, whose fields the readers trust.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "texture/formats/put_bytes.h"
#include "texture/image_bytes.h"

using namespace ofx::texture;

namespace {

using Field = std::vector<uint8_t>;

struct Case {
  const char *name;
  uint32_t value;
  Field big, little;  // the value's bytes in each order, first byte first
};

const Case kCases[] = {
    {"distinct high bytes", 0x89abcdef, {0x89, 0xab, 0xcd, 0xef}, {0xef, 0xcd, 0xab, 0x89}},
    {"only the top bit", 0x80000000, {0x80, 0, 0, 0}, {0, 0, 0, 0x80}},
    {"only the low byte", 0x000000ff, {0, 0, 0, 0xff}, {0xff, 0, 0, 0}},
    {"a byte past 16 bits", 0x00ff0000, {0, 0xff, 0, 0}, {0, 0, 0xff, 0}},
    {"zero", 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
};

Field low_half(const Field &f, bool big) {
  return big ? Field(f.begin() + 2, f.end()) : Field(f.begin(), f.begin() + 2);
}

TEST(ImageBytes, FieldsAreLaidOutInTheirByteOrder) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    Field appended{0x55};  // appending keeps what is there
    put_be32(appended, c.value);
    EXPECT_EQ(Field(appended.begin() + 1, appended.end()), c.big);
    EXPECT_EQ(appended[0], 0x55);

    Field stored(6, 0x55);  // storing touches only its own bytes
    put_be32(stored.data() + 1, c.value);
    EXPECT_EQ(Field(stored.begin() + 1, stored.begin() + 5), c.big);
    EXPECT_EQ(stored.front(), 0x55);
    EXPECT_EQ(stored.back(), 0x55);

    stored.assign(6, 0x55);
    put_le32(stored.data() + 1, c.value);
    EXPECT_EQ(Field(stored.begin() + 1, stored.begin() + 5), c.little);
    EXPECT_EQ(stored.back(), 0x55);

    Field be16;
    put_be16(be16, c.value & 0xffff);
    EXPECT_EQ(be16, low_half(c.big, true));
    Field le16(3, 0x55);
    put_le16(le16.data(), c.value & 0xffff);
    EXPECT_EQ(Field(le16.begin(), le16.begin() + 2), low_half(c.little, false));
    EXPECT_EQ(le16[2], 0x55);

    // What is written reads back as the value (a spare byte keeps the reads
    // short of the end).
    Field both = c.big;
    both.insert(both.end(), c.little.begin(), c.little.end());
    both.push_back(0);
    const Bytes b{both.data(), both.size()};
    EXPECT_EQ(b.be32(0), c.value);
    EXPECT_EQ(b.le32(4), c.value);
  }
}

}  // namespace
