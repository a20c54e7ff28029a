#include "mime/InternetHeaders.h"

#include <gtest/gtest.h>

#include "io/ByteArrayInputStream.h"
#include "io/Exception.h"
#include "mime/MessagingException.h"
#include "support/Bytes.h"

namespace ornavel::pgp::mime {
namespace {

std::string written(const InternetHeaders& headers) {
  io::ByteArrayOutputStream out;
  headers.writeTo(out);
  return std::string(test::view(out.bytes()));
}

InternetHeaders parse(std::string_view text, size_t& bodyOffset) {
  return InternetHeaders::parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                bodyOffset);
}

struct BlockCase {
  const char* name;
  std::string input;
  std::string headers;  // as written back
  size_t bodyOffset;
};

class HeaderBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(HeaderBlock, ReadsAndWritesBack) {
  const auto& c = GetParam();
  size_t offset = 99;
  auto headers = parse(c.input, offset);
  EXPECT_BYTES(c.headers, written(headers));
  EXPECT_EQ(offset, c.bodyOffset);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderBlock,
    testing::Values(
        BlockCase{"CrLf", "A: 1\r\nB: 2\r\n\r\nbody", "A: 1\r\nB: 2\r\n", 14},
        BlockCase{"LfAndLoneCr", "A: 1\nB: 2\rC: 3\n\nbody", "A: 1\r\nB: 2\r\nC: 3\r\n", 16},
        BlockCase{"CrCrLfIsOneLineEnd", "A: 1\r\r\nB: 2\r\n\r\nx", "A: 1\r\nB: 2\r\n", 15},
        BlockCase{"CrCrThenTextEndsBlock", "A: 1\r\rB: 2\r\n", "A: 1\r\n", 6},
        BlockCase{"Continuation", "A: 1\n\t2\n  3\nB:\n\n", "A: 1\r\n\t2\r\n  3\r\nB:\r\n", 16},
        BlockCase{"BlankLineContinues", "A: 1\n  \nB: 2\n\nx", "A: 1\r\n  \r\nB: 2\r\n", 14},
        BlockCase{"FirstLineIndented", " A: 1\n\tmore\nB: 2\n\n", " A: 1\r\n\tmore\r\nB: 2\r\n",
                  18},
        BlockCase{"FirstLineBlanksOnly", "  \nA: 1\n\nx", "  \r\nA: 1\r\n", 9},
        BlockCase{"NoEmptyLine", "A: 1\nB", "A: 1\r\nB\r\n", 6},
        BlockCase{"EmptyFirstLine", "\nA: 1\n", "", 1}, BlockCase{"Empty", "", "", 0},
        BlockCase{"HighBytesKept", "S\xe9: \xff\x80\n\n", "S\xe9: \xff\x80\r\n", 8}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(InternetHeaders, NamesAndValues) {
  size_t offset;
  auto headers = parse(
      " Odd: x\n"
      "Subject :   hello  \n"
      "Greeting without colon\n"
      "Message-ID:\n   <id@host>\n"
      "subject: second\n\n",
      offset);
  auto all = headers.getAllHeaders();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].getName(), "Odd");
  EXPECT_EQ(all[1].getName(), "Subject");
  EXPECT_EQ(all[1].getValue(), "hello  ");
  EXPECT_EQ(all[2].getName(), "Greeting without colon");
  EXPECT_EQ(all[2].getValue(), "Greeting without colon");
  EXPECT_EQ(all[3].getValue(), "<id@host>");
  EXPECT_EQ(headers.getHeader("SUBJECT", std::nullopt), "hello  ");
  EXPECT_EQ(headers.getHeader("subject", std::string_view(" ")), "hello   second");
  EXPECT_EQ(headers.getHeader("subject").size(), 2u);
  EXPECT_EQ(headers.getHeader("missing", std::string_view(",")), std::nullopt);
}

TEST(InternetHeaders, RemoveKeepsPlaceAndSetFillsIt) {
  size_t offset;
  auto headers = parse(
      "From: a\ncontent-type: text/plain\nMessage-ID:\n  <x>\nMIME-version: 1.0 (c)\n"
      "Content-Type: other\nMessage-Id: <y>\n\n",
      offset);
  headers.removeHeader("Content-Type");
  EXPECT_EQ(headers.getHeader("content-type", std::nullopt), std::nullopt);
  EXPECT_BYTES("From: a\r\nMessage-ID:\r\n  <x>\r\nMIME-version: 1.0 (c)\r\nMessage-Id: <y>\r\n",
               written(headers));

  headers.setHeader("Message-Id", std::string("<x>"));
  headers.setHeader("Content-Transfer-Encoding", std::string("7bit"));
  headers.setHeader("Content-Type", std::string("text/plain"));
  headers.setHeader("MIME-Version", std::string("1.0"));
  headers.setHeader("X-Empty", std::nullopt);
  EXPECT_BYTES(
      "From: a\r\nContent-Type: text/plain\r\nMessage-ID: <x>\r\nMIME-version: 1.0\r\n"
      "Content-Transfer-Encoding: 7bit\r\n",
      written(headers));
  EXPECT_EQ(headers.entries().back().name, "X-Empty");
  EXPECT_FALSE(headers.entries().back().text);
}

TEST(InternetHeaders, EntryWithoutColonIsRewrittenWholeWhenSet) {
  size_t offset;
  auto headers = parse("Message-ID\n\n", offset);
  headers.setHeader("Message-Id", std::string("<z>"));
  EXPECT_BYTES("Message-Id: <z>\r\n", written(headers));
}

// Reads its bytes, then fails: the header block must be complete before the failure is met.
class FailingAfter final : public io::InputStream {
 public:
  explicit FailingAfter(std::string data) : m_data(std::move(data)) {}
  size_t read(uint8_t* buffer, size_t length) override {
    if (m_position == m_data.size()) throw io::IOException("bad data");
    size_t n = std::min(length, m_data.size() - m_position);
    std::copy_n(m_data.data() + m_position, n, buffer);
    m_position += n;
    return n;
  }

 private:
  std::string m_data;
  size_t m_position = 0;
};

TEST(InternetHeaders, StreamReadsOnlyTheBlock) {
  FailingAfter in("Version: 1\r\n\r\n");
  InternetHeaders headers(in);
  EXPECT_EQ(headers.getHeader("version", std::string_view(" ")), "1");
}

TEST(InternetHeaders, StreamFailureIsWrapped) {
  FailingAfter in("Version: 1\r\n");
  try {
    InternetHeaders headers(in);
    FAIL();
  } catch (const MessagingException& e) {
    EXPECT_EQ(e.description(), "MessagingException: Error in input stream\nIOException: bad data");
  }
}

}  // namespace
}  // namespace ornavel::pgp::mime

namespace ornavel::pgp::mime {
namespace {

TEST(InternetHeaders, SettingOverManyHeadersOfOneNameStaysLinear) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "Message-ID: <x>\n";
  size_t offset;
  auto headers = parse(text, offset);
  headers.setHeader("message-id", std::string("<y>"));
  EXPECT_BYTES("Message-ID: <y>\r\n", written(headers));
}

}  // namespace
}  // namespace ornavel::pgp::mime
