#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>

#include "io/BufferedInputStream.h"
#include "io/ByteArrayInputStream.h"
#include "io/Exception.h"
#include "io/FileStreams.h"
#include "support/Bytes.h"

namespace ornavel::pgp::io {
namespace {

// Delivers at most `chunk` bytes per read, to exercise callers that must loop.
class Trickle final : public InputStream {
 public:
  Trickle(std::string data, size_t chunk) : m_data(std::move(data)), m_chunk(chunk) {}
  size_t read(uint8_t* buffer, size_t length) override {
    size_t n = std::min({length, m_chunk, m_data.size() - m_position});
    std::copy_n(m_data.data() + m_position, n, buffer);
    m_position += n;
    return n;
  }

 private:
  std::string m_data;
  size_t m_chunk;
  size_t m_position = 0;
};

TEST(Streams, ReadFullyAndReadAllLoopOverShortReads) {
  Trickle in("abcdefghij", 3);
  uint8_t buffer[4];
  EXPECT_EQ(readFully(in, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, buffer + 4), "abcd");
  std::vector<uint8_t> rest;
  readAll(in, rest);
  EXPECT_EQ(test::view(rest), "efghij");
}

TEST(Streams, BufferedPeekAndReadByte) {
  Trickle source("xyz", 1);
  BufferedInputStream in(source, 2);
  EXPECT_EQ(in.peek(), 'x');
  EXPECT_EQ(in.readByte(), 'x');
  uint8_t buffer[8];
  size_t n = readFully(in, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, buffer + n), "yz");
  EXPECT_EQ(in.peek(), -1);
  EXPECT_EQ(in.readByte(), -1);
}

TEST(Streams, ByteRangeViewsShareOneBuffer) {
  auto buffer = shareBytes(test::bytes("header\r\n\r\nbody"));
  ByteRange whole(buffer);
  ByteRange body = whole.sub(10);
  EXPECT_EQ(body.data(), buffer->data() + 10);
  EXPECT_EQ(body.size(), 4u);
  EXPECT_EQ(whole.sub(100).size(), 0u);
  EXPECT_EQ(body.sub(1, 100).size(), 3u);
  SharedByteInputStream in(body);
  std::vector<uint8_t> out;
  readAll(in, out);
  EXPECT_EQ(test::view(out), "body");
}

TEST(Streams, MissingFileNamesThePath) {
  try {
    FileInputStream in("/nonexistent/secring.gpg");
    FAIL();
  } catch (const IOException& failure) {
    EXPECT_EQ(failure.description(),
              "IOException: /nonexistent/secring.gpg (No such file or directory)");
  }
}

TEST(Streams, WriteToAClosedPipeFails) {
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  FdOutputStream out(fds[1], 16);
  out.write("0123456789");
  EXPECT_THROW(out.flush(), IOException);
  close(fds[1]);
}

TEST(Streams, WriteToAFullDeviceFails) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  FdOutputStream out(fileno(full));
  out.write("data");
  EXPECT_THROW(out.flush(), IOException);
  std::fclose(full);
}

}  // namespace
}  // namespace ornavel::pgp::io
