#include "io/ByteChunks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "io/ByteArrayInputStream.h"

namespace ornavel::pgp::io {
namespace {

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// Sizes around the block size, by writes of odd lengths and by reading a stream.
TEST(ByteChunks, KeepsEverythingInOrderAcrossBlocks) {
  // Blocks of 256 KiB, then of 2 MiB.
  constexpr size_t kFirst = size_t{256} << 10;
  constexpr size_t kNext = size_t{2} << 20;
  for (const size_t size : {size_t{0}, size_t{1}, kFirst - 1, kFirst, kFirst + 1, kFirst + kNext,
                            kFirst + 3 * kNext + 5}) {
    const auto expected = pattern(size);
    ByteChunks written;
    for (size_t pos = 0; pos < size;) {
      const size_t n = std::min<size_t>(size - pos, 4093);
      written.write(expected.data() + pos, n);
      pos += n;
    }
    EXPECT_EQ(written.size(), size);
    const auto bytes = written.take();
    EXPECT_EQ(bytes.size(), size);
    EXPECT_TRUE(bytes == expected) << size;
    EXPECT_EQ(written.size(), 0u);

    ByteChunks read;
    ByteArrayInputStream in(expected.data(), expected.size());
    read.readAll(in);
    EXPECT_TRUE(read.take() == expected) << size;
  }
}

TEST(ByteChunks, UsableAgainAfterTake) {
  ByteChunks chunks;
  chunks.write("abc");
  EXPECT_EQ(chunks.take().size(), 3u);
  chunks.write("de");
  const auto bytes = chunks.take();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "de");
}

}  // namespace
}  // namespace ornavel::pgp::io
