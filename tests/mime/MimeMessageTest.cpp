/*
 * Puts a decrypted plaintext back into the message that carried it and compares the result byte
 * for byte. The shared path is rebuild: it parses the envelope, strips its content headers,
 * attaches new content, saves and writes, and reports which of the last two steps failed. Unsigned
 * cases let the plaintext entity supply the content; signed cases pass in a multipart/signed made
 * by signedContent. Saving settles the headers, including the transfer encoding, before a byte is
 * written, so a failed write can leave complete headers in the output. Further tests cover
 * generated IDs, failing streams and deep nesting.
 */
#include "mime/MimeMessage.h"

#include <gtest/gtest.h>

#include <set>

#include "activation/DataHandler.h"
#include "mime/Ascii.h"
#include "mime/MessagingException.h"
#include "mime/MimeBodyPart.h"
#include "mime/MimeCharset.h"
#include "mime/MimeMultipart.h"
#include "mime/MimePartDataSource.h"
#include "support/Bytes.h"
#include "tests/mime/MultipartRegistry.h"

namespace ornavel::pgp::mime {
namespace {

using mime::test::BytesSource;
using mime::test::range;

// Saving never replaces the Message-ID, as in the program.
class KeptIdMessage final : public MimeMessage {
 public:
  explicit KeptIdMessage(io::InputStream& in) : MimeMessage(in) {}
  // Without this, saving would generate an ID, as BaseGeneratesMessageId shows for the base class,
  // and the expected bytes could not be fixed text.
  void updateMessageID() override {}
};

// Only the From line of this envelope survives the rebuild, because the Content-Type goes together
// with its folded second line. That is why the expected outputs begin with kHeaders.
const char* const kEnvelope =
    "From: a\nContent-Type: multipart/encrypted; protocol=\"application/pgp-encrypted\";\n"
    " boundary=b\n\n--b\n";
const char* const kHeaders = "From: a\r\n";

enum class Outcome { kWritten, kSaveFails, kWriteFails };

struct Result {
  Outcome outcome = Outcome::kWritten;
  // Empty when saving fails. When writing fails it holds what came out before the failure.
  std::string bytes;
};

// The stream and its bytes end with this function, so the returned message must have read the
// whole text in its constructor.
std::shared_ptr<KeptIdMessage> readMessage(std::string_view text) {
  const auto bytes = pgp::test::bytes(text);
  io::ByteArrayInputStream in(bytes);
  return std::make_shared<KeptIdMessage>(in);
}

// The program's road: Message-ID kept aside, Content-* headers removed, the plaintext as the
// entity, its content (or `content` when given) as the message's, Message-ID back, save, write.
Result rebuild(std::string_view envelope, std::string_view plaintext,
               std::shared_ptr<activation::DataHandler> content = nullptr) {
  // The default command map is shared by the whole process, so it is set here instead of relying
  // on an earlier test to have done it.
  mime::test::installMultipartRegistry();
  auto message = readMessage(envelope);
  // With no delimiter only the first value is returned. In the InPlace case that is "<id@h>  ",
  // and the later "<second>" is lost when the header is set again.
  const auto id = message->getHeader("Message-ID", std::nullopt);
  // Names are gathered first so that no header is removed while the list is being walked. The set
  // also drops exact repeats.
  std::set<std::string> names;
  for (const auto& header : message->getAllHeaders()) {
    // The length check comes first, since a shorter name cannot match. "Contents" has 8 characters
    // but no hyphen, so it stays, and "X-Content-Type" stays because the prefix must be at the
    // start.
    if (header.getName().size() >= 8 && toLowerAscii(header.getName().substr(0, 8)) == "content-")
      names.insert(header.getName());
  }
  for (const auto& name : names) message->removeHeader(name);
  auto entity = std::make_shared<MimeBodyPart>(range(plaintext));
  // Without given content the message takes the entity's content only. The entity's other headers,
  // such as Subject, do not reach the output.
  message->setDataHandler(content ? content
                                  : std::make_shared<activation::DataHandler>(
                                        std::make_shared<MimePartDataSource>(entity)));
  // When the envelope had no Message-ID, id is nullopt and the output carries no such header. When
  // it had one, the header keeps its old place and spelling.
  message->setHeader("Message-Id", id);

  Result result;
  try {
    message->saveChanges();
  } catch (const MessagingException&) {
    result.outcome = Outcome::kSaveFails;
    return result;
  }
  io::ByteArrayOutputStream out;
  try {
    message->writeTo(out);
  } catch (const io::Exception&) {
    // There is no return here, so the bytes written before the failure are still collected and can
    // be compared.
    result.outcome = Outcome::kWriteFails;
  }
  result.bytes = std::string(pgp::test::view(out.bytes()));
  return result;
}

struct UnsignedCase {
  const char* name;
  std::string envelope;
  std::string plaintext;
  std::string expected;  // the whole output, or its beginning when `prefix`
  Outcome outcome = Outcome::kWritten;
  bool prefix = false;
};

class Unsigned : public testing::TestWithParam<UnsignedCase> {};

TEST_P(Unsigned, Output) {
  const auto& c = GetParam();
  const auto result = rebuild(c.envelope, c.plaintext);
  // Fatal on mismatch, because the bytes mean something different for each outcome. For a failed
  // save the comparison below is between two empty strings.
  ASSERT_EQ(result.outcome, c.outcome);
  if (c.prefix) {
    // Compares just the beginning, for cases whose full encoded body would be long. Output shorter
    // than the expected text still fails.
    EXPECT_BYTES(c.expected, std::string_view(result.bytes).substr(0, c.expected.size()));
  } else {
    EXPECT_BYTES(c.expected, result.bytes);
  }
}

// The headers expected for ASCII text when neither side names a character set. MIME-Version comes
// last because kEnvelope has none to update in place.
const std::string kText7bit =
    "Content-Type: text/plain; charset=us-ascii\r\n"
    "Content-Transfer-Encoding: 7bit\r\nMIME-Version: 1.0\r\n\r\n";

std::string repeated(char c, size_t n) {
  return std::string(n, c);
}

// In InPlace the new content headers stand where the old ones stood, and "Mime-Version" keeps its
// spelling while its value becomes plain "1.0". EmptyMessageId shows that an empty first ID is
// kept as a value and not replaced by the second. In NotAMimeEntity the text up to the first empty
// line is taken as the header block, so only "paragraph\n" is left as content. Of two Content-Type
// lines in the entity, the first counts.
INSTANTIATE_TEST_SUITE_P(
    HeaderPlaces, Unsigned,
    testing::Values(
        UnsignedCase{"InPlace",
                     "Received: x\nmessage-id:\n   <id@h>  \nSubject: s\n"
                     "Mime-Version: 1.0 (Generated)\ncontent-type: multipart/encrypted;\n"
                     " boundary=b\nContent-Transfer-Encoding: 7bit\nX-Content-Type: keep\n"
                     "Message-ID: <second>\nContent-Disposition: inline\nContents: kept\n\nx",
                     "Content-Type: text/plain\n\nhello\n",
                     "Received: x\r\nmessage-id: <id@h>  \r\nSubject: s\r\nMime-Version: 1.0\r\n"
                     "Content-Type: text/plain; charset=us-ascii\r\n"
                     "Content-Transfer-Encoding: 7bit\r\nX-Content-Type: keep\r\n"
                     "Contents: kept\r\n\r\nhello\n"},
        UnsignedCase{"Appended", kEnvelope, "Content-Type: text/plain\n\nhi\r\nthere",
                     kHeaders + std::string("Content-Type: text/plain; charset=us-ascii\r\n"
                                            "Content-Transfer-Encoding: 7bit\r\n"
                                            "MIME-Version: 1.0\r\n\r\nhi\r\nthere")},
        UnsignedCase{"EmptyMessageId",
                     "Message-ID:\nMessage-ID:   <x>\nContent-Type: multipart/encrypted\n\n",
                     "Content-Type: a/b\n\n",
                     "Message-ID: \r\nContent-Type: a/b\r\nContent-Transfer-Encoding: 7bit\r\n"
                     "MIME-Version: 1.0\r\n\r\n"},
        UnsignedCase{"EntityWithoutHeaders", kEnvelope, "", kHeaders + kText7bit},
        UnsignedCase{"NotAMimeEntity", kEnvelope, "Hello there\n\nparagraph\n",
                     kHeaders + kText7bit + "paragraph\n"},
        UnsignedCase{"EntityHeadersDropped", kEnvelope,
                     "Subject: inner\nContent-Description: d\nContent-Type: text/plain; "
                     "charset=us-ascii\nContent-Type: text/html\n\nx",
                     kHeaders + kText7bit + "x"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The encoding is chosen from the decoded content: "aGk=" becomes "hi" and goes out as 7bit. A
// line of 998 characters is still 7bit, one of 999 is not, and a file name turns base64 into
// quoted-printable for the same letters. For base64, 57 bytes fill one line of 76 characters,
// which gets a line break; byte 58 adds "/w==" without one. Quoted-printable writes line feeds as
// CR LF and a final blank as "=20", while 7bit leaves line ends alone. Multipart and message types
// are not encoded.
INSTANTIATE_TEST_SUITE_P(
    Encodings, Unsigned,
    testing::Values(
        UnsignedCase{"QuotedPrintableCharsetKept", kEnvelope,
                     "Content-Type: text/plain; charset=\"ISO-8859-1\"\n\ncaf\xe9 ok\n",
                     kHeaders + std::string("Content-Type: text/plain; charset=\"ISO-8859-1\"\r\n"
                                            "Content-Transfer-Encoding: quoted-printable\r\n"
                                            "MIME-Version: 1.0\r\n\r\ncaf=E9 ok\r\n")},
        UnsignedCase{"QuotedPrintableEndsInBlank", kEnvelope,
                     "Content-Type: text/plain; charset=x\n\na \xe9 ",
                     kHeaders + std::string("Content-Type: text/plain; charset=x\r\n"
                                            "Content-Transfer-Encoding: quoted-printable\r\n"
                                            "MIME-Version: 1.0\r\n\r\na =E9=20")},
        UnsignedCase{"DecodedFirst", kEnvelope,
                     "Content-Type: text/plain; charset=us-ascii\n"
                     "Content-Transfer-Encoding: base64\n\naGk=\n",
                     kHeaders + kText7bit + "hi"},
        UnsignedCase{"Base64FullLine", kEnvelope,
                     "Content-Type: application/octet-stream\n\n" + repeated('\xff', 57),
                     kHeaders +
                         std::string("Content-Type: application/octet-stream\r\n"
                                     "Content-Transfer-Encoding: base64\r\n"
                                     "MIME-Version: 1.0\r\n\r\n") +
                         repeated('/', 76) + "\r\n"},
        UnsignedCase{"Base64OneMore", kEnvelope,
                     "Content-Type: application/octet-stream\n\n" + repeated('\xff', 58),
                     kHeaders +
                         std::string("Content-Type: application/octet-stream\r\n"
                                     "Content-Transfer-Encoding: base64\r\n"
                                     "MIME-Version: 1.0\r\n\r\n") +
                         repeated('/', 76) + "\r\n/w=="},
        UnsignedCase{"LongLineBase64", kEnvelope,
                     "Content-Type: application/x\n\n" + repeated('a', 999) + "\n",
                     kHeaders + std::string("Content-Type: application/x\r\n"
                                            "Content-Transfer-Encoding: base64\r\n"
                                            "MIME-Version: 1.0\r\n\r\nYWFh"),
                     Outcome::kWritten, true},
        UnsignedCase{"Line998Is7bit", kEnvelope,
                     "Content-Type: application/x\n\n" + repeated('a', 998) + "\n",
                     kHeaders +
                         std::string("Content-Type: application/x\r\n"
                                     "Content-Transfer-Encoding: 7bit\r\n"
                                     "MIME-Version: 1.0\r\n\r\n") +
                         repeated('a', 998) + "\n"},
        UnsignedCase{"NamedLongLineQuotedPrintable", kEnvelope,
                     "Content-Type: application/x\nContent-Disposition: attachment; "
                     "filename=a.txt\n\n" +
                         repeated('a', 999),
                     kHeaders +
                         std::string("Content-Type: application/x\r\n"
                                     "Content-Transfer-Encoding: quoted-printable\r\n"
                                     "MIME-Version: 1.0\r\n\r\n") +
                         repeated('a', 75) + "=\r\n",
                     Outcome::kWritten, true},
        UnsignedCase{"MultipartUnchanged", kEnvelope,
                     "Content-Type: multipart/mixed; boundary=\"in\"\n"
                     "Content-Transfer-Encoding: base64\n\n--in\nContent-Type: text/plain\n\n"
                     "x\n--in--\n",
                     kHeaders + std::string("Content-Type: multipart/mixed; boundary=\"in\"\r\n"
                                            "MIME-Version: 1.0\r\n\r\n--in\nContent-Type: "
                                            "text/plain\n\nx\n--in--\n")},
        UnsignedCase{"Rfc822Unchanged", kEnvelope,
                     "Content-Type: message/rfc822\n\nSubject: x\n\nbody\xff\n",
                     kHeaders + std::string("Content-Type: message/rfc822\r\n"
                                            "MIME-Version: 1.0\r\n\r\nSubject: x\n\nbody\xff\n")},
        UnsignedCase{"OtherMessageTypeNotEncoded", kEnvelope,
                     "Content-Type: message/partial; id=1\n\nab\xff\n",
                     kHeaders + std::string("Content-Type: message/partial; id=1\r\n"
                                            "Content-Transfer-Encoding: 8bit\r\n"
                                            "MIME-Version: 1.0\r\n\r\nab\xff\n")}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// An unknown or unreadable encoding passes the save and fails on writing, so the headers are
// already out. In DecodingFailsMidway the uuencoded data has no end line: "abc" is written and
// then the stream fails. Multiparts without a delimiter, also when nested, and types that do not
// parse are caught by the save, so there are no bytes at all.
INSTANTIATE_TEST_SUITE_P(
    Failures, Unsigned,
    testing::Values(
        UnsignedCase{"UnknownEncoding", kEnvelope,
                     "Content-Type: text/plain\nContent-Transfer-Encoding: x-foo\n\nbody",
                     kHeaders + kText7bit, Outcome::kWriteFails},
        UnsignedCase{"UnreadableEncodingNamed", kEnvelope,
                     "Content-Type: application/x; name=a\nContent-Transfer-Encoding: "
                     "\"base64\n\nbody",
                     kHeaders + std::string("Content-Type: application/x; name=a\r\n"
                                            "Content-Transfer-Encoding: base64\r\n"
                                            "MIME-Version: 1.0\r\n\r\n"),
                     Outcome::kWriteFails},
        UnsignedCase{"DecodingFailsMidway", kEnvelope,
                     "Content-Type: application/octet-stream\n"
                     "Content-Transfer-Encoding: x-uuencode\n\nbegin 644 f\n#86)C\n",
                     kHeaders + std::string("Content-Type: application/octet-stream\r\n"
                                            "Content-Transfer-Encoding: 7bit\r\n"
                                            "MIME-Version: 1.0\r\n\r\nabc"),
                     Outcome::kWriteFails},
        UnsignedCase{"MultipartWithoutDelimiter", kEnvelope,
                     "Content-Type: multipart/mixed; boundary=zz\n\nno delimiter\n", "",
                     Outcome::kSaveFails},
        UnsignedCase{"NestedTypeDoesNotParse", kEnvelope,
                     "Content-Type: multipart/mixed; boundary=zz\n\n--zz\nContent-Type: bad\n\n"
                     "x\n--zz--\n",
                     "", Outcome::kSaveFails},
        UnsignedCase{"NestedMultipartWithoutDelimiter", kEnvelope,
                     "Content-Type: multipart/mixed; boundary=zz\n\n--zz\nContent-Type: "
                     "multipart/alternative; boundary=yy\n\nx\n--zz--\n",
                     "", Outcome::kSaveFails},
        UnsignedCase{"TextWithoutSubtype", kEnvelope, "Content-Type: text\n\nx", "",
                     Outcome::kSaveFails}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The byte 0xE9 is not ASCII and the entity names no character set, so the locale's default is
// used. The expected text asks defaultMimeCharset for it, which keeps the test independent of the
// machine's locale.
TEST(MimeMessage, CharsetOfTheLocaleForEightBitText) {
  const auto result = rebuild(kEnvelope, "Content-Type: text/plain\n\ncaf\xe9\n");
  EXPECT_BYTES(kHeaders + std::string("Content-Type: text/plain; charset=") + defaultMimeCharset() +
                   "\r\nContent-Transfer-Encoding: quoted-printable\r\n"
                   "MIME-Version: 1.0\r\n\r\ncaf=E9\r\n",
               result.bytes);
}

// Makes the two-part multipart/signed content: the plaintext first, then the signature. The
// plaintext part is parsed from its own bytes and keeps its headers, because the signature must
// cover exactly what is written.
std::shared_ptr<activation::DataHandler> signedContent(std::string_view plaintext) {
  // Replaces the random bytes of the boundary, which then repeats "ab" and can be written into the
  // expected output.
  const auto fixed = [](uint8_t* out, size_t length) { std::fill_n(out, length, uint8_t{0xab}); };
  auto multipart = std::make_shared<MimeMultipart>(
      "signed; protocol=\"application/pgp-signature\"; micalg=\"pgp-sha1\"", fixed);
  multipart->addBodyPart(std::make_shared<MimeBodyPart>(range(plaintext)));
  auto signature = std::make_shared<MimeBodyPart>();
  // The signature part is given no headers here. Its Content-Type and Content-Transfer-Encoding
  // appear in the output because saving derives them from this handler.
  signature->setDataHandler(std::make_shared<activation::DataHandler>(
      std::make_shared<BytesSource>("ARMOUR\n", "application/pgp-signature")));
  multipart->addBodyPart(signature);
  // The type is taken from the multipart itself, since it must name the same boundary that the
  // writer uses between the parts.
  return std::make_shared<activation::DataHandler>(multipart, multipart->getContentType());
}

struct SignedCase {
  const char* name;
  std::string plaintext;
  std::string firstPart;  // as written
  Outcome outcome = Outcome::kWritten;
};

class Signed : public testing::TestWithParam<SignedCase> {};

TEST_P(Signed, Output) {
  const auto& c = GetParam();
  // The plaintext goes in twice. With content given, rebuild ignores the content of its own
  // entity, so the output comes from the parts made by signedContent.
  const auto result = rebuild(
      "Message-ID: <m>\nContent-Transfer-Encoding: 7bit\n"
      "Content-Type: multipart/encrypted\n\n",
      c.plaintext, signedContent(c.plaintext));
  ASSERT_EQ(result.outcome, c.outcome);
  // A failed save leaves no bytes to compare.
  if (c.outcome != Outcome::kWritten) return;
  // A delimiter line is "--" plus the boundary, so dropping its first two characters gives the
  // value of the boundary parameter. The CR LF before a delimiter belongs to the delimiter, which
  // is why "ARMOUR\n" is followed by another line break.
  const std::string delimiter = "------=_Part_abababababababababababababababab";
  EXPECT_BYTES(
      "Message-ID: <m>\r\nContent-Type: multipart/signed; "
      "protocol=\"application/pgp-signature\"; micalg=\"pgp-sha1\"; \r\n"
      "\tboundary=\"" +
          delimiter.substr(2) + "\"\r\nMIME-Version: 1.0\r\n\r\n" + delimiter + "\r\n" +
          c.firstPart + "\r\n" + delimiter +
          "\r\nContent-Type: application/pgp-signature\r\n"
          "Content-Transfer-Encoding: 7bit\r\n\r\nARMOUR\n\r\n" +
          delimiter + "--\r\n",
      result.bytes);
}

// Header line ends become CR LF, but the body bytes stay as they were, even a bare line feed. An
// unknown encoding is harmless here because the part is copied without decoding; the same "x-foo"
// makes the write fail in the unsigned cases. A broken multipart or type still stops the save.
INSTANTIATE_TEST_SUITE_P(
    Cases, Signed,
    testing::Values(
        SignedCase{"AsParsed", "Content-Type: text/plain\n\nbody\n",
                   "Content-Type: text/plain\r\n\r\nbody\n"},
        SignedCase{"BeginsWithEmptyLine", "\nbody", "\r\nbody"},
        SignedCase{"IndentedFirstLine", " X: 1\nSubject: s\n\nb", " X: 1\r\nSubject: s\r\n\r\nb"},
        SignedCase{"UnknownEncodingNotDecoded",
                   "Content-Type: text/plain\nContent-Transfer-Encoding: x-foo\n\n=ZZ",
                   "Content-Type: text/plain\r\nContent-Transfer-Encoding: x-foo\r\n\r\n=ZZ"},
        SignedCase{"NestedMultipart",
                   "Content-Type: multipart/mixed; boundary=q\n\n--q\n\nx\n--q--\n",
                   "Content-Type: multipart/mixed; boundary=q\r\n\r\n--q\n\nx\n--q--\n"},
        SignedCase{"MultipartWithoutDelimiter", "Content-Type: multipart/mixed; boundary=q\n\nx\n",
                   "", Outcome::kSaveFails},
        SignedCase{"TypeDoesNotParse", "Content-Type: text/\n\nx", "", Outcome::kSaveFails}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(MimeMessage, BaseGeneratesMessageId) {
  mime::test::installMultipartRegistry();
  const auto bytes = pgp::test::bytes("Subject: s\n\nbody");
  io::ByteArrayInputStream in(bytes);
  // Uses the base class, not KeptIdMessage, so that the ID generation is really run.
  auto message = std::make_shared<MimeMessage>(in);
  message->saveChanges();
  const auto id = message->getHeader("Message-ID", std::nullopt);
  // Must be fatal, because the next lines dereference the value.
  ASSERT_TRUE(id);
  EXPECT_EQ(id->front(), '<');
  EXPECT_EQ(id->back(), '>');
  EXPECT_EQ(message->getHeader("MIME-Version", std::nullopt), "1.0");
}

// A stream that fails at once.
class Broken final : public io::InputStream {
 public:
  // Fails on the first read, before a single header byte has arrived.
  size_t read(uint8_t*, size_t) override { throw io::IOException("gone"); }
};

TEST(MimeMessage, ReadFailureIsAFailure) {
  Broken in;
  // The constructor does the reading, so the message is declared inside the check. The stream's
  // IOException must come out as MessagingException.
  EXPECT_THROW(MimeMessage message(in), MessagingException);
}

}  // namespace
}  // namespace ornavel::pgp::mime

namespace ornavel::pgp::mime {
namespace {

// Each level opens a multipart whose first part is the next level, and no level is closed. For two
// levels the text has the header for a0, the line "--a0", the header for a1, the line "--a1", an
// empty header block and "x".
std::string nested(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) {
    // The boundaries differ per level, so an inner delimiter line is not mistaken for an outer
    // one. "--a10" does not match "a1" either, as only blanks may follow a boundary.
    const std::string boundary = "a" + std::to_string(i);
    text += "Content-Type: multipart/mixed; boundary=" + boundary + "\n\n--" + boundary + "\n";
  }
  return text + "\nx\n";
}

TEST(MimeMessage, NestingDepthIsBounded) {
  // 50 levels must be accepted and 1000 refused with an ordinary save error. The exact limit
  // between them is left open.
  EXPECT_EQ(rebuild(kEnvelope, nested(50)).outcome, Outcome::kWritten);
  EXPECT_EQ(rebuild(kEnvelope, nested(1000)).outcome, Outcome::kSaveFails);
}

}  // namespace
}  // namespace ornavel::pgp::mime
