/*
 * Builds body parts from short literal header and body texts and checks what can be read back:
 * decoded content, raw body bytes, content type, transfer encoding and file name. Content is read
 * through the part's data handler, which applies the transfer encoding, while getBodyRange gives
 * the bytes as they stand in the entity. Parts are built either over a shared byte range or from a
 * stream. A bad encoding header does not stop construction; it shows as an exception once the
 * content or the encoding is asked for.
 */
#include "mime/MimeBodyPart.h"

#include <gtest/gtest.h>

#include "io/Exception.h"
#include "mime/MessagingException.h"
#include "mime/MimePartDataSource.h"
#include "support/Bytes.h"
#include "tests/mime/MultipartRegistry.h"

namespace ornavel::pgp::mime {
namespace {

using mime::test::range;

// Goes through the data handler and not getBodyRange, so the result is the decoded content. An
// exception from opening or reading the stream passes to the caller, which the failing cases rely
// on.
std::string content(const MimeBodyPart& part) {
  auto in = part.getDataHandler()->getInputStream();
  std::vector<uint8_t> bytes;
  io::readAll(*in, bytes);
  return std::string(pgp::test::view(bytes));
}

struct ContentCase {
  const char* name;
  std::string entity;
  std::string content;  // empty with fails: getInputStream fails
  bool fails = false;
};

class PartContent : public testing::TestWithParam<ContentCase> {};

TEST_P(PartContent, DecodedByTransferEncoding) {
  const auto& c = GetParam();
  auto part = std::make_shared<MimeBodyPart>(range(c.entity));
  if (c.fails) {
    // The part was built outside this check, so an encoding that cannot be used must still let the
    // constructor succeed.
    EXPECT_THROW(content(*part), io::IOException);
  } else {
    EXPECT_BYTES(c.content, content(*part));
  }
}

// In XUue the "#" stands for a length of 3 and "86)C" decodes to "abc". In QuotedPrintable "=3D"
// becomes "=" and the last "=" swallows the line break. A header with an empty value fails,
// whereas a missing header yields the body as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartContent,
    testing::Values(
        ContentCase{"Base64", "Content-Transfer-Encoding: BASE64\n\nVmVyc2lvbjogMQ==\n",
                    "Version: 1"},
        ContentCase{"Base64WithComment", "Content-Transfer-Encoding: (c) base64 (d)\n\nYQ==\n",
                    "a"},
        ContentCase{"QuotedPrintable", "Content-Transfer-Encoding: quoted-printable\n\na=3Db=\n",
                    "a=b"},
        ContentCase{"XUue", "Content-Transfer-Encoding: x-uue\n\nbegin 644 f\n#86)C\n`\nend\n",
                    "abc"},
        ContentCase{"SevenBit", "Content-Transfer-Encoding: 7bit\n\n=41\r\n", "=41\r\n"},
        ContentCase{"None", "A: b\n\nx", "x"},
        ContentCase{"MultipartNotDecoded",
                    "Content-Type: multipart/mixed; boundary=b\nContent-Transfer-Encoding: "
                    "base64\n\n--b\n",
                    "--b\n"},
        ContentCase{"MessageNotDecoded",
                    "Content-Type: message/rfc822\nContent-Transfer-Encoding: base64\n\nX: y\n",
                    "X: y\n"},
        ContentCase{"Unknown", "Content-Transfer-Encoding: x-gzip\n\nx", "", true},
        ContentCase{"Empty", "Content-Transfer-Encoding:\n\nx", "", true},
        ContentCase{"Quoted", "Content-Transfer-Encoding: \"base64\"\n\nYQ==", "", true},
        ContentCase{"Unreadable", "Content-Transfer-Encoding: (base64\n\nYQ==", "", true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(MimeBodyPart, RefersIntoTheBuffer) {
  auto entity = range("Content-Type: Text/Plain; x=\"1\"  \nSubject: s\n\nbody\n");
  MimeBodyPart part(entity);
  EXPECT_EQ(part.getContentType(), "Text/Plain; x=\"1\"  ");
  // "body\n" is 5 bytes long, so equal pointers prove that the body is a view into the entity and
  // not a copy.
  EXPECT_EQ(part.getBodyRange().data(), entity.data() + entity.size() - 5);
  EXPECT_BYTES("body\n", std::string_view(reinterpret_cast<const char*>(part.getBodyRange().data()),
                                          part.getBodyRange().size()));
  EXPECT_EQ(MimeBodyPart(range("")).getContentType(), "text/plain");
}

TEST(MimeBodyPart, Encoding) {
  EXPECT_EQ(MimeBodyPart(range("A: b\n\n")).getEncoding(), std::nullopt);
  EXPECT_EQ(MimeBodyPart(range("Content-Transfer-Encoding:  Base64 \n\n")).getEncoding(), "Base64");
  // The quoted string is not closed, so the header cannot be parsed. Asking for the encoding gives
  // ParseException, while asking for the content gives IOException.
  EXPECT_THROW(MimeBodyPart(range("Content-Transfer-Encoding: \"7bit\n\n")).getEncoding(),
               ParseException);
}

TEST(MimeBodyPart, FileName) {
  const auto name = [](const char* headers) {
    // The added line feed makes the empty line that ends the header block.
    return MimeBodyPart(range(std::string(headers) + "\n")).getFileName();
  };
  EXPECT_EQ(name("Content-Type: text/plain\n"), std::nullopt);
  EXPECT_EQ(name("Content-Disposition: attachment; filename=\"a b\"\n"), "a b");
  EXPECT_EQ(name("Content-Type: text/plain; name=x\n"), "x");
  EXPECT_EQ(name("Content-Disposition: inline\nContent-Type: a/b; name=y\n"), "y");
  // A disposition that cannot be parsed gives an empty name, which callers can tell from nullopt,
  // the result when there is no name.
  EXPECT_EQ(name("Content-Disposition: ;bad\n"), "");
  EXPECT_EQ(name("Content-Disposition: inline\n"), std::nullopt);
}

TEST(MimeBodyPart, ReadFromStream) {
  const auto bytes = pgp::test::bytes("Content-Type: a/b\r\n\r\nxyz");
  io::ByteArrayInputStream in(bytes);
  MimeBodyPart part(in);
  EXPECT_EQ(part.getContentType(), "a/b");
  EXPECT_EQ(part.getBodyRange().size(), 3u);
}

}  // namespace
}  // namespace ornavel::pgp::mime
