#include "io/ByteChunks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "io/ByteArrayInputStream.h"
#include "io/FileStreams.h"

namespace ornavel::pgp::io {
namespace {

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

bool same(const Buffer& buffer, const std::vector<uint8_t>& expected) {
  return buffer.size() == expected.size() &&
         std::equal(buffer.begin(), buffer.end(), expected.begin());
}

// Sizes around the first capacity and the points where it doubles and huge pages start, by
// writes of odd lengths and by reading a stream.
TEST(ByteChunks, KeepsEverythingInOrderWhileGrowing) {
  constexpr size_t kFirst = size_t{256} << 10;
  for (const size_t size : {size_t{0}, size_t{1}, kFirst - 1, kFirst, kFirst + 1, 4 * kFirst,
                            (size_t{5} << 20) + 5, (size_t{9} << 20) + 3}) {
    const auto expected = pattern(size);
    ByteChunks written;
    for (size_t pos = 0; pos < size;) {
      const size_t n = std::min<size_t>(size - pos, 4093);
      written.write(expected.data() + pos, n);
      pos += n;
    }
    EXPECT_EQ(written.size(), size);
    const Buffer bytes = written.take();
    EXPECT_TRUE(same(bytes, expected)) << size;
    EXPECT_EQ(written.size(), 0u);

    ByteChunks read;
    ByteArrayInputStream in(expected.data(), expected.size());
    read.readAll(in);
    EXPECT_TRUE(same(read.take(), expected)) << size;
  }
}

TEST(ByteChunks, UsableAgainAfterTake) {
  ByteChunks chunks;
  chunks.write("abc");
  EXPECT_EQ(chunks.take().size(), 3u);
  chunks.write("de");
  const Buffer bytes = chunks.take();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "de");
}

// A regular file is mapped from the descriptor's offset on (also one that is not at a page
// boundary), and the offset ends at the end of the file, as reading it would leave it; a pipe
// and an empty rest are read.
TEST(ByteChunks, ReadSharedMapsTheRestOfAFileAndReadsAPipe) {
  const auto content = pattern(100000);
  char path[] = "/tmp/bytechunks-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  for (const off_t offset : {off_t{0}, off_t{4096}, off_t{5001}, off_t{100000}}) {
    ASSERT_EQ(lseek(fd, offset, SEEK_SET), offset);
    FdInputStream in(fd);
    const SharedBuffer buffer = readShared(in);
    EXPECT_TRUE(same(*buffer, std::vector<uint8_t>(content.begin() + offset, content.end())))
        << offset;
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), off_t{100000});
  }
  close(fd);

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ASSERT_EQ(write(pipeFds[1], "piped", 5), 5);
  close(pipeFds[1]);
  FdInputStream in(pipeFds[0]);
  const SharedBuffer buffer = readShared(in);
  EXPECT_EQ(std::string(buffer->begin(), buffer->end()), "piped");
  close(pipeFds[0]);
}

}  // namespace
}  // namespace ornavel::pgp::io
