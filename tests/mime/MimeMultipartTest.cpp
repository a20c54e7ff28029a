/*
 * Checks both directions of multipart handling: splitting a body into parts at its delimiter
 * lines, and writing parts out with a boundary made from supplied bytes. Splitting happens when
 * the parts are first asked for, so a malformed body fails in getCount and not in the constructor.
 * For output, parts are added, updateHeaders fills in missing headers, and then writeTo emits the
 * whole. The last test runs both directions through the content handler.
 */
#include "mime/MimeMultipart.h"

#include <gtest/gtest.h>

#include "activation/DataHandler.h"
#include "mime/MessagingException.h"
#include "mime/MimeMessage.h"
#include "mime/MimePartDataSource.h"
#include "support/Bytes.h"
#include "tests/mime/MultipartRegistry.h"

namespace ornavel::pgp::mime {
namespace {

using mime::test::BytesSource;
using mime::test::range;

// Shows a part as headers, empty line and body. Header line ends come out as CR LF, so a part
// without headers begins with "\r\n".
std::string partBytes(const MimeBodyPart& part) {
  io::ByteArrayOutputStream out;
  part.writeTo(out);
  return std::string(pgp::test::view(out.bytes()));
}

struct SplitCase {
  const char* name;
  const char* type;
  std::string body;
  std::vector<std::string> parts;  // each written back: headers, CR LF, body
  bool fails = false;
};

class Splitting : public testing::TestWithParam<SplitCase> {};

TEST_P(Splitting, Parts) {
  const auto& c = GetParam();
  MimeMultipart multipart(std::make_shared<BytesSource>(c.body, c.type));
  // The multipart already exists at this point, so the exception has to come from getCount.
  if (c.fails) {
    EXPECT_THROW(multipart.getCount(), MessagingException);
    return;
  }
  // Fatal on mismatch, which keeps the loop from asking for a part that does not exist.
  ASSERT_EQ(multipart.getCount(), c.parts.size());
  for (size_t i = 0; i < c.parts.size(); ++i)
    EXPECT_BYTES(c.parts[i], partBytes(*multipart.getBodyPart(i)));
}

// The line break before a delimiter is not part of the body: "one\n\n--b1" leaves "one\n". Blanks
// may follow a boundary, but "--b1x" and "--b1-" are body text. Without a boundary parameter, a
// line starting with "--" supplies it, though not one made of dashes only. A missing close
// delimiter lets the last part run to the end, while a last part whose headers are not ended is
// left out. A close delimiter ahead of the first part is an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, Splitting,
    testing::Values(
        SplitCase{"PreambleAndEpilogue",
                  "multipart/mixed; boundary=b1",
                  "preamble\r\n--b1\r\nA: 1\r\n\r\none\r\n--b1 \t\r\n\r\ntwo\r\n--b1--\r\nafter",
                  {"A: 1\r\n\r\none", "\r\ntwo"}},
        SplitCase{"LfAndCr",
                  "multipart/mixed; boundary=\"b1\"",
                  "--b1\nA: 1\n\none\n\n--b1\r\rtwo\r--b1--",
                  {"A: 1\r\n\r\none\n", "\r\ntwo"}},
        SplitCase{"MissingCloseDelimiter",
                  "multipart/x; boundary=b1",
                  "--b1\n\nx\n--b1\n\ny\n",
                  {"\r\nx", "\r\ny\n"}},
        SplitCase{"NoBoundaryParameter",
                  "multipart/mixed",
                  "text\n-----\n--b1\n\nx\n--b1--\n",
                  {"\r\nx"}},
        SplitCase{"NotADelimiter",
                  "multipart/mixed; boundary=b1",
                  "--b1\n\nx\n--b1x\n--b1-\n--b1--",
                  {"\r\nx\n--b1x\n--b1-"}},
        SplitCase{"HeadersNotEndedNotCounted",
                  "multipart/mixed; boundary=b1",
                  "--b1\n\nx\n--b1\nA: 1\n",
                  {"\r\nx"}},
        SplitCase{"EmptyBody", "multipart/mixed; boundary=b1", "--b1\n\n--b1--", {"\r\n"}},
        SplitCase{"LongLinesAndMidLineDelimiter",
                  "multipart/mixed; boundary=b1",
                  "--b1\n\n0123456789abcdefghij\r\n0123456789abcdefg\rxyz0123456789--b1\n"
                  "0123456789abcdefghijklmnop\r\n--b1--",
                  {"\r\n0123456789abcdefghij\r\n0123456789abcdefg\rxyz0123456789--b1\n"
                   "0123456789abcdefghijklmnop"}},
        SplitCase{"NoDelimiter", "multipart/mixed; boundary=b1", "--b2\n\nx\n", {}, true},
        SplitCase{"CloseFirst", "multipart/mixed; boundary=b1", "--b1--\n--b1\n\nx\n", {}, true},
        SplitCase{"OnlyDashes", "multipart/mixed", "--\n-----\n", {}, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(MimeMultipart, PartsReferIntoTheMessageBuffer) {
  const auto bytes = pgp::test::bytes(
      "Content-Type: multipart/encrypted; boundary=b\r\n"
      "Content-Transfer-Encoding: 7bit\r\n\r\n--b\r\n\r\none\r\n--b--\r\n");
  io::ByteArrayInputStream in(bytes);
  auto message = std::make_shared<MimeMessage>(in);
  MimeMultipart multipart(std::make_shared<MimePartDataSource>(message));
  ASSERT_EQ(multipart.getCount(), 1u);
  const auto& body = message->getBodyRange();
  const auto& part = multipart.getBodyPart(0)->getBodyRange();
  // Both ends of the part lie within the message body, so the part is a view of that buffer and
  // not a copy.
  EXPECT_GE(part.data(), body.data());
  EXPECT_LE(part.data() + part.size(), body.data() + body.size());
}

TEST(MimeMultipart, SignedLayout) {
  const auto fixed = [](uint8_t* out, size_t length) {
    // Gives 0x00, 0x11 and so on up to 0xff for 16 bytes, since 15 * 17 is 255. A swapped or
    // dropped byte would show in the boundary.
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(i * 17);
  };
  const std::string boundary = "----=_Part_00112233445566778899aabbccddeeff";
  MimeMultipart multipart("signed; protocol=\"application/pgp-signature\"; micalg=\"pgp-sha256\"",
                          fixed);
  EXPECT_BYTES(
      "multipart/signed; protocol=\"application/pgp-signature\"; micalg=\"pgp-sha256\"; "
      "\r\n\tboundary=\"" +
          boundary + "\"",
      multipart.getContentType());
  MimeMultipart mixed("mixed", fixed);
  EXPECT_BYTES("multipart/mixed; \r\n\tboundary=\"" + boundary + "\"", mixed.getContentType());

  // The first line starts with a blank, although there is no header before it to continue. It must
  // be written back unchanged.
  multipart.addBodyPart(
      std::make_shared<MimeBodyPart>(range(" X: 1\nContent-Type: text/plain\n\nhi\n")));
  auto signature = std::make_shared<MimeBodyPart>();
  signature->setDataHandler(std::make_shared<activation::DataHandler>(std::make_shared<BytesSource>(
      "-----BEGIN PGP SIGNATURE-----\n\nAA==\n", "application/pgp-signature")));
  multipart.addBodyPart(signature);
  // Has to come before writeTo: the signature part gets its Content-Type and
  // Content-Transfer-Encoding here. The parsed part already has headers and gains none.
  multipart.updateHeaders();

  io::ByteArrayOutputStream out;
  multipart.writeTo(out);
  const std::string delimiter = "--" + boundary;
  EXPECT_BYTES(delimiter + "\r\n X: 1\r\nContent-Type: text/plain\r\n\r\nhi\n\r\n" + delimiter +
                   "\r\nContent-Type: application/pgp-signature\r\n"
                   "Content-Transfer-Encoding: 7bit\r\n\r\n"
                   "-----BEGIN PGP SIGNATURE-----\n\nAA==\n\r\n" +
                   delimiter + "--\r\n",
               pgp::test::view(out.bytes()));
}

TEST(MultipartMixed, Handler) {
  multipart_mixed handler;
  ASSERT_EQ(handler.getTransferDataFlavors().size(), 1u);
  EXPECT_EQ(handler.getTransferDataFlavors()[0].getMimeType(), "multipart/mixed");
  auto content = handler.getContent(
      std::make_shared<BytesSource>("--b\n\nx\n--b--\n", "multipart/mixed; boundary=b"));
  // This pointer does not own the multipart; content does, and has to stay alive until the write
  // below is done.
  auto* multipart = dynamic_cast<MimeMultipart*>(content.get());
  ASSERT_NE(multipart, nullptr);
  io::ByteArrayOutputStream out;
  handler.writeTo(multipart, "multipart/mixed", out);
  EXPECT_BYTES("--b\r\n\r\nx\r\n--b--\r\n", pgp::test::view(out.bytes()));
  io::ByteArrayOutputStream none;
  // A null object is accepted and writes nothing.
  handler.writeTo(nullptr, "multipart/mixed", none);
  EXPECT_TRUE(none.bytes().empty());
}

}  // namespace
}  // namespace ornavel::pgp::mime
