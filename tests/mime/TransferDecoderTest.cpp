/*
 * Runs the base64, quoted-printable and uuencode decoders over literal inputs and compares the
 * bytes that come out. Tables of DecodeCase go through expectDecodes(), which builds a stream with
 * decode() over source() and drains it with readAll(), so the input block size and the read size
 * vary together. Malformed uuencode is checked by catching the exception and looking at what had
 * been delivered before it. The last tests pin how encoding names are matched and how exceptions
 * describe themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "io/ByteArrayInputStream.h"
#include "io/Exception.h"
#include "io/OutputStream.h"
#include "mime/Base64DecoderStream.h"
#include "mime/Base64EncoderStream.h"
#include "mime/MessagingException.h"
#include "mime/MimeUtility.h"
#include "mime/QuotedPrintableDecoderStream.h"
#include "mime/UUDecoderStream.h"
#include "support/Bytes.h"

namespace ornavel::pgp::mime {
namespace {

// Delivers its bytes at most `chunk` at a time, so that decoders meet every block boundary.
class ChunkedInputStream final : public io::InputStream {
 public:
  ChunkedInputStream(std::string bytes, size_t chunk) : m_bytes(std::move(bytes)), m_chunk(chunk) {}
  size_t read(uint8_t* buffer, size_t length) override {
    // The position never passes the end, so the subtraction cannot wrap. Once the bytes run out
    // the count is 0, which readAll() takes as the end.
    const size_t count = std::min({length, m_chunk, m_bytes.size() - m_position});
    std::copy_n(m_bytes.data() + m_position, count, buffer);
    m_position += count;
    return count;
  }

 private:
  std::string m_bytes;
  size_t m_chunk;
  size_t m_position = 0;
};

std::unique_ptr<io::InputStream> source(const std::string& bytes, size_t chunk = 1 << 20) {
  return std::make_unique<ChunkedInputStream>(bytes, chunk);
}

// Reads everything, `chunk` bytes per call.
std::string readAll(io::InputStream& in, size_t chunk = 65536) {
  std::string text;
  std::vector<uint8_t> buffer(chunk);
  for (;;) {
    const size_t got = in.read(buffer.data(), chunk);
    if (got == 0) return text;
    // A non-fatal check, because gtest's ASSERT macros need a function that returns void.
    EXPECT_LE(got, chunk);
    text.append(reinterpret_cast<const char*>(buffer.data()), got);
  }
}

struct DecodeCase {
  const char* name;
  std::string encoded;
  std::string decoded;
};

std::string caseName(const ::testing::TestParamInfo<DecodeCase>& info) {
  return info.param.name;
}

// Each case is decoded whole, and with the source and the reader both going one byte at a time.
void expectDecodes(const DecodeCase& c, const char* encoding) {
  // A base64 quantum has four characters, so blocks of three split it: "QUJDRA==" can arrive as
  // QUJ, DRA, ==. Blocks of one or two also part a CR from its LF and an equals sign from its hex
  // digits.
  for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{1} << 20}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    auto in = decode(source(c.encoded, chunk), encoding);
    EXPECT_BYTES(c.decoded, readAll(*in, chunk));
  }
}

class Base64Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decoding, Decodes) {
  expectDecodes(GetParam(), "base64");
}

// Input that stops inside a quantum yields the whole bytes it holds. "RA" carries 12 bits, giving
// D with four bits dropped, while a lone "R" has six bits and gives nothing. One pad ends the data
// even where two are due. The last case passes its length because its first byte is NUL, which
// would otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Decoding,
    ::testing::Values(DecodeCase{"Empty", "", ""}, DecodeCase{"OneQuantum", "QUJD", "ABC"},
                      DecodeCase{"TwoPads", "QUJDRA==", "ABCD"},
                      DecodeCase{"OnePad", "QUJDREU=", "ABCDE"},
                      DecodeCase{"LineEndsAndJunkSkipped", "QU\r\nJ*D\r\n R A =", "ABCD"},
                      DecodeCase{"HighBytesSkipped", "Q\x80U\xFFJD", "ABC"},
                      DecodeCase{"NothingReadAfterPadding", "QQ==QUJD", "A"},
                      DecodeCase{"PadAloneEnds", "=QUJD", ""},
                      DecodeCase{"TruncatedTwoSextets", "QUJDRA", "ABCD"},
                      DecodeCase{"TruncatedThreeSextets", "QUJDREU", "ABCDE"},
                      DecodeCase{"TruncatedOneSextetDropped", "QUJDR", "ABC"},
                      DecodeCase{"AllBytes", "AAEC/f7/",
                                 std::string("\x00\x01\x02\xFD\xFE\xFF", 6)}),
    caseName);

// The fixed seed gives the same data on each run. 100000 is 3 * 33333 + 1, so the last byte sits
// in an open quantum and is written by finish() alone.
TEST(Base64Decoding, RoundTripsEncoderOutputAcrossBlocks) {
  std::mt19937 random(7);
  std::string data(100000, '\0');
  for (char& c : data) c = static_cast<char>(random());
  io::ByteArrayOutputStream encoded;
  Base64EncoderStream encoder(encoded);
  encoder.write(data);
  encoder.finish();
  const std::string text(test::view(encoded.bytes()));
  for (size_t chunk : {size_t{1}, size_t{4095}, size_t{65536}}) {
    // For one-byte reads the source still gives up to 8191 bytes. Neither 8191 nor 4095 is a
    // multiple of four, so quanta straddle the blocks.
    Base64DecoderStream in(source(text, chunk == 1 ? 8191 : chunk));
    EXPECT_EQ(data, readAll(in, chunk));
  }
}

class QuotedPrintableDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(QuotedPrintableDecoding, Decodes) {
  expectDecodes(GetParam(), "quoted-printable");
}

// A blank counts as data only if something other than a line end follows it, so the decoder cannot
// release it before seeing what comes next. A blank written as =20 stays even at a line end. An
// equals sign without two hex digits is kept as text and the scan resumes right after it: in
// "a==41" the first one stays and =41 becomes A.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedPrintableDecoding,
    ::testing::Values(DecodeCase{"Plain", "abc def", "abc def"},
                      DecodeCase{"HexEitherCase", "a=3Db=3d=C3=a9", "a=b=\xC3\xA9"},
                      DecodeCase{"LineEndsPass", "a\nb\r\nc\rd", "a\nb\r\nc\rd"},
                      DecodeCase{"SoftBreakCRLF", "ab=\r\ncd", "abcd"},
                      DecodeCase{"SoftBreakLF", "ab=\ncd", "abcd"},
                      DecodeCase{"SoftBreakLoneCR", "ab=\rcd", "abcd"},
                      DecodeCase{"SoftBreakAfterPadding", "ab= \t\r\ncd", "abcd"},
                      DecodeCase{"FinalEqualsIsSoftBreak", "abc=", "abc"},
                      DecodeCase{"EqualsBeforeNonHexKept", "a=zz=", "a=zz"},
                      DecodeCase{"EqualsWithOneHexKept", "a=4z b=4", "a=4z b=4"},
                      DecodeCase{"EqualsEqualsHex", "a==41", "a=A"},
                      DecodeCase{"EqualsThenBlankThenText", "a= x", "a= x"},
                      DecodeCase{"TrailingBlanksDropped", "ab \t\r\ncd  \nef \t", "ab\r\ncd\nef"},
                      DecodeCase{"InnerBlanksKept", "a \tb  c", "a \tb  c"},
                      DecodeCase{"EncodedBlankAtLineEndKept", "ab=20\r\n", "ab \r\n"}),
    caseName);

// A line's first character gives its byte count plus 32: M is 77 - 32 = 45 and * is 42 - 32 = 10,
// so 45 + 45 + 10 makes the 100 bytes. Ten bytes take four groups of four characters, which hold
// twelve, and the two surplus bytes must be dropped. The backquote line stands for a count of 0.
TEST(UUDecoding, DecodesWithAnyLineEnds) {
  std::string data(100, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i);
  const std::string body =
      "M  $\" P0%!@<(\"0H+# T.#Q 1$A,4%187&!D:&QP='A\\@(2(C)\"4F)R@I*BLL\n"
      "M+2XO,#$R,S0U-C<X.3H[/#T^/T!!0D-$149'2$E*2TQ-3D]045)35%565UA9\n"
      "*6EM<75Y?8&%B8P  \n"
      "`\n"
      "end\n";
  const std::string message = "preamble line\nbegin 644 data.bin\n" + body + "ignored after end";
  expectDecodes({"LF", message, data}, "x-uuencode");
  std::string crlf;
  for (char c : message) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  expectDecodes({"CRLF", crlf, data}, "uuencode");
  // Lone CRs end the lines here and the final "end" has no line end at all. # announces three
  // bytes, and 0V%T holds the sextets 16, 54, 5 and 52, which are "Cat".
  expectDecodes({"Cat", "begin 600 cat\r#0V%T\r`\rend", "Cat"}, "X-UUE");
}

TEST(UUDecoding, Failures) {
  // The line "#0V%" promises three bytes but has three of the four characters needed, so nothing
  // of it is delivered. The literal with \x01 is split because a, b and c are hex digits and would
  // otherwise join the escape.
  struct Case {
    const char* encoded;
    const char* message;
    const char* before;  // what is delivered before the failure
  } cases[] = {
      {"#0V%T\n`\nend\n", "UUDecoder: Missing begin", ""},
      {"", "UUDecoder: Missing begin", ""},
      {"beginning\n#0V%T\n", "UUDecoder: Missing begin", ""},
      {"begin 644 x\n#0V%T\n", "UUDecoder: Missing end at EOF", "Cat"},
      {"begin 644 x\n#0V%T\n`\nnot end\n", "UUDecoder: Missing End after count 0 line", "Cat"},
      {"begin 644 x\n#0V%\nend\n", "UUDecoder: Short buffer error", ""},
      {"begin 644 x\n#0V%T\n\x01"
       "abc\nend\n",
       "UUDecoder: Buffer format error", "Cat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::escape(c.encoded));
    UUDecoderStream in(source(c.encoded));
    std::string delivered;
    try {
      uint8_t buffer[64];
      // A read that throws returns no count, so bytes decoded before the bad line must come from
      // an earlier read to be seen here.
      for (size_t got; (got = in.read(buffer, sizeof buffer)) != 0;) {
        delivered.append(reinterpret_cast<const char*>(buffer), got);
      }
      ADD_FAILURE() << "no failure";
    } catch (const io::IOException& e) {
      EXPECT_EQ(c.message, e.message());
    }
    EXPECT_BYTES(c.before, delivered);
  }
}

TEST(Decode, NamesWithoutRegardToCase) {
  EXPECT_EQ("ABC", readAll(*decode(source("QUJD"), "BASE64")));
  EXPECT_EQ("=", readAll(*decode(source("=3D"), "Quoted-Printable")));
  for (const char* identity : {"7bit", "8BIT", "Binary"}) {
    auto in = source("=3D QUJD");
    // Taken before the move leaves `in` null. The identity encodings must return the very stream
    // they were given, not a wrapper.
    io::InputStream* raw = in.get();
    auto out = decode(std::move(in), identity);
    EXPECT_EQ(raw, out.get()) << identity;
  }
}

TEST(Decode, UnknownNamesFail) {
  // "7bit " shows that names are not trimmed before they are matched.
  for (const char* name : {"x-gzip", "", "base 64", "7bit "}) {
    try {
      decode(source("x"), name);
      ADD_FAILURE() << name;
    } catch (const MessagingException& e) {
      EXPECT_EQ("MessagingException", e.kind());
      EXPECT_EQ(std::string("Unknown encoding: ") + name, e.message());
    }
  }
}

TEST(MessagingExceptionTest, DescriptionShowsTheWrappedFailure) {
  const MessagingException plain("no boundary");
  EXPECT_EQ("MessagingException: no boundary", plain.description());
  // The wrapped exception is a temporary that is gone after this statement, so the wrapper has to
  // keep whatever description() needs.
  const MessagingException wrapping("IOException while reading", io::IOException("broken"));
  EXPECT_EQ("MessagingException: IOException while reading\nIOException: broken",
            wrapping.description());
  const ParseException parse("Expected '/', got null");
  EXPECT_EQ("ParseException: Expected '/', got null", parse.description());
  // Through a base reference the kind must still be the derived one.
  const MessagingException& asBase = parse;
  EXPECT_EQ("ParseException", asBase.kind());
}

}  // namespace
}  // namespace ornavel::pgp::mime
