/*
 * Checks the base64 and quoted-printable encoders against exact expected text. The encode() helper
 * runs content through an encoder twice, with different write sizes, and returns the result for
 * comparison with a table of EncodeCase. Separate tests cover what flush() may let out, how a line
 * break split between writes is treated, and long random content, which for quoted-printable is
 * decoded again and compared. An encoder's output is complete only after finish().
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "io/ByteArrayInputStream.h"
#include "io/OutputStream.h"
#include "mime/Base64EncoderStream.h"
#include "mime/QuotedPrintableDecoderStream.h"
#include "mime/QuotedPrintableEncoderStream.h"
#include "support/Bytes.h"

namespace ornavel::pgp::mime {
namespace {

// Encodes `content` once in a single write and once one byte per write; both must agree.
template <typename Encoder>
std::string encode(const std::string& content) {
  io::ByteArrayOutputStream whole;
  Encoder wholeEncoder(whole);
  wholeEncoder.write(content);
  wholeEncoder.finish();
  io::ByteArrayOutputStream bytewise;
  Encoder bytewiseEncoder(bytewise);
  // The view points at the loop variable, so it is valid just for the duration of this write.
  for (char c : content) bytewiseEncoder.write(std::string_view(&c, 1));
  bytewiseEncoder.finish();
  EXPECT_BYTES(test::view(whole.bytes()), test::view(bytewise.bytes()));
  // Returning one output is enough, as the check above has already tied the other to it.
  return std::string(test::view(whole.bytes()));
}

// The generator's sequence is fixed by the C++ standard, so a seed names the same bytes on each
// platform. They include CR, LF and NUL.
std::string randomBytes(size_t length, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

struct EncodeCase {
  const char* name;
  std::string content;
  std::string encoded;
};

std::string caseName(const ::testing::TestParamInfo<EncodeCase>& info) {
  return info.param.name;
}

// 57 bytes are 19 groups of three and become 19 * 4 = 76 characters, exactly one full line.
const std::string kLine57 = "The quick brown fox jumps over the lazy dog, twice over!!";
const std::string kLine76 =
    "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZywgdHdpY2Ugb3ZlciEh";

class Base64Encoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Base64Encoding, Encodes) {
  EXPECT_BYTES(GetParam().encoded, encode<Base64EncoderStream>(GetParam().content));
}

// A full line gets its CRLF at once, even when the content ends there, whereas a shorter last line
// gets none.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Encoding,
    ::testing::Values(EncodeCase{"Empty", "", ""}, EncodeCase{"OneByte", "A", "QQ=="},
                      EncodeCase{"TwoBytes", "AB", "QUI="}, EncodeCase{"ThreeBytes", "ABC", "QUJD"},
                      EncodeCase{"HighBytes", "\xFD\xFE\xFF", "/f7/"},
                      EncodeCase{"FullLineEnded", kLine57, kLine76 + "\r\n"},
                      EncodeCase{"FullLineAndOneByte", kLine57 + "A", kLine76 + "\r\nQQ=="},
                      EncodeCase{"TwoFullLines", kLine57 + kLine57,
                                 kLine76 + "\r\n" + kLine76 + "\r\n"}),
    caseName);

TEST(Base64Encoding, LongContentInBlocks) {
  const std::string content = randomBytes(57 * 400 + 5, 3);
  const std::string encoded = encode<Base64EncoderStream>(content);
  // 22800 bytes give 30400 characters plus 800 for 400 line ends, and the last five bytes add two
  // quanta of four. The assertion is fatal because substr() below throws if the text is too short.
  ASSERT_EQ((57 * 400 / 3 * 4 + 400 * 2) + 8, encoded.size());
  for (size_t line = 0; line < 400; ++line) {
    // Each line takes 78 characters with its CRLF, so the line ends start at 76, 154 and so on.
    EXPECT_EQ("\r\n", encoded.substr(line * 78 + 76, 2)) << line;
  }
  EXPECT_EQ('=', encoded.back());
}

// D is the first byte of a new quantum. Writing it out at the flush would put padding in the
// middle of the data, so it waits until E joins it as "REU=".
TEST(Base64Encoding, FlushKeepsTheQuantumUnderWay) {
  io::ByteArrayOutputStream out;
  Base64EncoderStream encoder(out);
  encoder.write("ABCD");
  encoder.flush();
  EXPECT_BYTES("QUJD", test::view(out.bytes()));
  encoder.write("E");
  encoder.finish();
  EXPECT_BYTES("QUJDREU=", test::view(out.bytes()));
}

class QuotedPrintableEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(QuotedPrintableEncoding, Encodes) {
  EXPECT_BYTES(GetParam().encoded, encode<QuotedPrintableEncoderStream>(GetParam().content));
}

// A line holds 75 characters, leaving the 76th for the equals sign of a soft break. An encoded
// byte takes three and is not split: after 72 characters it just fits, after 73 it moves to the
// next line.
const std::string k72(72, 'a');
const std::string k73(73, 'a');
const std::string k74(74, 'a');
const std::string k75(75, 'a');

// A blank is written as =20 only when a line break or the end of the content follows, so of two
// final blanks the first stays literal. A blank before a soft break also stays literal, as the
// equals sign then ends the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedPrintableEncoding,
    ::testing::Values(
        EncodeCase{"Empty", "", ""}, EncodeCase{"Plain", "Hello, world!", "Hello, world!"},
        EncodeCase{"EqualsSign", "a=b", "a=3Db"},
        EncodeCase{"ControlsAndHighBytes", std::string("\t\x00\x1F\x7F\x80\xFF~", 7),
                   "=09=00=1F=7F=80=FF~"},
        EncodeCase{"InnerBlanksAsIs", "a b  c", "a b  c"},
        EncodeCase{"BlankBeforeLineBreak", "a \r\nb \nc \rd", "a=20\r\nb=20\r\nc=20\r\nd"},
        EncodeCase{"LastBlank", "end ", "end=20"}, EncodeCase{"TwoLastBlanks", "  ", " =20"},
        EncodeCase{"TabIsAlwaysEncoded", "a\t\r\n", "a=09\r\n"},
        EncodeCase{"LineBreaksBecomeCRLF", "a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd"},
        EncodeCase{"CRCRLF", "a\r\r\nb", "a\r\n\r\nb"}, EncodeCase{"LFCR", "a\n\rb", "a\r\n\r\nb"},
        EncodeCase{"EndsWithLineBreak", "a\n", "a\r\n"},
        EncodeCase{"OnlyLineBreaks", "\n\n", "\r\n\r\n"}, EncodeCase{"FullLine", k75, k75},
        EncodeCase{"SoftBreak", k75 + "b", k75 + "=\r\nb"},
        EncodeCase{"EncodedFitsAtLineEnd", k72 + "=", k72 + "=3D"},
        EncodeCase{"EncodedMovesToNextLine", k73 + "=", k73 + "=\r\n=3D"},
        EncodeCase{"BlankThenSoftBreak", k74 + " b", k74 + " =\r\nb"},
        EncodeCase{"EncodedBlankMovesToNextLine", k73 + " \r\n", k73 + "=\r\n=20\r\n"},
        EncodeCase{"CountRestartsAfterLineBreak", k75 + "\n" + k75, k75 + "\r\n" + k75},
        EncodeCase{"LongLine", std::string(160, 'x'),
                   std::string(75, 'x') + "=\r\n" + std::string(75, 'x') + "=\r\n" +
                       std::string(10, 'x')}),
    caseName);

TEST(QuotedPrintableEncoding, LineBreakSplitBetweenWrites) {
  io::ByteArrayOutputStream out;
  QuotedPrintableEncoderStream encoder(out);
  // The CR ends one write and the LF starts the next. The encoder has to remember the CR, or the
  // pair would come out as two line breaks.
  encoder.write("a \r");
  encoder.write("\nb ");
  encoder.flush();  // the final blank's form is not known yet
  EXPECT_BYTES("a=20\r\nb", test::view(out.bytes()));
  encoder.write("c");
  encoder.finish();
  EXPECT_BYTES("a=20\r\nb c", test::view(out.bytes()));
}

// Any content without bare line ends comes back unchanged through our decoder, in lines of at
// most 76 characters.
TEST(QuotedPrintableEncoding, RoundTripsThroughTheDecoder) {
  std::string content = randomBytes(20000, 11);
  // Bare line ends would come back as CRLF, so they become blanks first. A CRLF pair is then set
  // at each multiple of 97, and the inner increment steps over its LF, which the next pass would
  // otherwise turn into a blank.
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\r' || content[i] == '\n') content[i] = ' ';
    if (i % 97 == 0 && i + 1 < content.size()) {
      content[i] = '\r';
      content[++i] = '\n';
    }
  }
  // The decoder drops literal blanks at the end, so this tail survives only if its last blank is
  // encoded.
  content += " \t ";
  const std::string encoded = encode<QuotedPrintableEncoderStream>(content);
  size_t lineStart = 0;
  for (size_t end; (end = encoded.find("\r\n", lineStart)) != std::string::npos;) {
    EXPECT_LE(end - lineStart, 76u);
    lineStart = end + 2;
  }
  // The last line has no CRLF after it, so the loop never measures it.
  EXPECT_LE(encoded.size() - lineStart, 76u);
  auto source = std::make_unique<io::ByteArrayInputStream>(
      reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size());
  QuotedPrintableDecoderStream decoder(std::move(source));
  std::vector<uint8_t> decoded;
  io::readAll(decoder, decoded);
  EXPECT_BYTES(content, test::view(decoded));
}

}  // namespace
}  // namespace ornavel::pgp::mime
