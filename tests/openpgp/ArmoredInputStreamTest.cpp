/*
 * Decodes OpenPGP ASCII armour from strings and compares the octets, or the failure, with what is
 * expected. decodeAll() puts an ArmoredInputStream over a trickling source and drains it, with the
 * source step and the read size chosen by the caller. One table holds inputs that decode, another
 * holds inputs that must throw, and the last test feeds back what ArmoredOutputStream wrote.
 */
#include "openpgp/ArmoredInputStream.h"

#include <gtest/gtest.h>

#include "io/ByteArrayInputStream.h"
#include "io/Exception.h"
#include "openpgp/ArmoredOutputStream.h"
#include "tests/openpgp/CaseName.h"
#include "tests/openpgp/TrickleInputStream.h"
#include "tests/support/Bytes.h"

namespace ornavel::pgp::openpgp {
namespace {

using Bytes = std::vector<uint8_t>;

std::string decodeAll(const std::string& text, size_t step = 1 << 20, size_t readSize = 4096) {
  const Bytes input = test::bytes(text);
  test::TrickleInputStream source(input, step);
  ArmoredInputStream armour(source);
  std::string out;
  std::vector<uint8_t> buffer(readSize);
  // A short read is not the end, only 0 is. If a read throws, the octets gathered so far are lost
  // with the exception.
  for (size_t n; (n = armour.read(buffer.data(), buffer.size())) != 0;) {
    out.append(reinterpret_cast<const char*>(buffer.data()), n);
  }
  return out;
}

// Data starts after the first blank line that follows a dash line, and a line of white space
// counts as blank. Input that never gets that far gives no octets and no failure. The checksum
// line and the tail may both be absent, but once a checksum line has been read, nothing after it
// is looked at.
struct DecodeCase {
  const char* name;
  std::string input;
  std::string expected;
};

// "hello" is aGVsbG8= with CRC-24 R/WK.
const DecodeCase kDecodeCases[] = {
    {"WellFormed",
     "-----BEGIN PGP MESSAGE-----\nVersion: x\n\naGVsbG8=\n=R/WK\n-----END PGP MESSAGE-----\n",
     "hello"},
    {"HeadSkippedUntested",
     "text before\n  - indented dash\n-----BEGIN ANYTHING\nnot: a header?\nComment: x\n\n"
     "aGVsbG8=\n=R/WK\n-----END\n",
     "hello"},
    {"CrLfLines", "-----BEGIN PGP MESSAGE-----\r\n\r\naGVsbG8=\r\n=R/WK\r\n-----END\r\n", "hello"},
    {"BlankLineOfWhiteSpace", "-----BEGIN\nA: b\n \t\r\naGVsbG8=\n=R/WK\n", "hello"},
    {"WhiteSpaceInData", "-----BEGIN\n\n aGV sbG\t8= \n=R/WK  \n-----END\n", "hello"},
    {"DataOverLines", "-----BEGIN\n\naGVs\nbG8=\n=R/WK\n", "hello"},
    {"NoChecksumLine", "-----BEGIN\n\naGVsbG8=\n-----END PGP MESSAGE-----\n", "hello"},
    {"NoTail", "-----BEGIN\n\naGVsbG8=\n", "hello"},
    {"StopsAtChecksum", "-----BEGIN\n\naGVsbG8=\n=R/WK\nnot read: *** \n", "hello"},
    {"NoDashLine", "aGVsbG8=\n=R/WK\n", ""},
    {"Empty", "", ""},
    {"DashLineWithoutBlankLine", "-----BEGIN PGP MESSAGE-----\naGVsbG8=\n=R/WK\n", ""},
    {"DashLineAtEnd", "text\n-----BEGIN", ""},
};

class ArmourDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ArmourDecodeTest, Decodes) {
  const DecodeCase& c = GetParam();
  // Byte by byte and in bulk, with tiny and large reads.
  EXPECT_BYTES(c.expected, decodeAll(c.input));
  EXPECT_BYTES(c.expected, decodeAll(c.input, 1, 1));
  // Steps of three cut across quanta of four characters, and reads of two cut across the three
  // octets each quantum yields.
  EXPECT_BYTES(c.expected, decodeAll(c.input, 3, 2));
}

INSTANTIATE_TEST_SUITE_P(Cases, ArmourDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         test::CaseName());

// The wrong checksum differs from the right one in its last character, K against L, which is a
// single bit. An unfinished quantum is an error here, although the MIME base64 decoder accepts
// one.
struct ErrorCase {
  const char* name;
  std::string input;
  const char* message;
};

const ErrorCase kErrorCases[] = {
    {"CrcMismatch", "-----BEGIN\n\naGVsbG8=\n=R/WL\n", "crc check failed in armored message"},
    {"CharacterOutsideAlphabet", "-----BEGIN\n\naGV*bG8=\n", "invalid armour"},
    {"TruncatedQuantum", "-----BEGIN\n\naGVsbG8\n", "invalid armour"},
    {"TruncatedBeforeTail", "-----BEGIN\n\naGVsb", "invalid armour"},
    {"QuantumOpenAtTail", "-----BEGIN\n\naGVsbG8\n-----END\n", "invalid armour"},
    {"MalformedChecksumLine", "-----BEGIN\n\naGVsbG8=\n=R/W\n", "invalid armour"},
    {"DataAfterPadding", "-----BEGIN\n\naGk=aGk=\n=R/WK\n", "invalid armour"},
    {"MisplacedPadding", "-----BEGIN\n\naGVsb===\n", "invalid armour"},
};

class ArmourErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ArmourErrorTest, FailsWhereMet) {
  try {
    decodeAll(GetParam().input);
    // FAIL() records the failure and returns from the test without throwing, so the handler below
    // does not catch it.
    FAIL() << "no failure";
  } catch (const io::IOException& failure) {
    EXPECT_EQ(failure.kind(), "IOException");
    // The message need only contain the expected text, while the kind has to match exactly.
    EXPECT_NE(failure.message().find(GetParam().message), std::string::npos) << failure.message();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ArmourErrorTest, ::testing::ValuesIn(kErrorCases),
                         test::CaseName());

// Our writer's output decodes to its input, whatever the sizes of reads and writes.
TEST(ArmourRoundTripTest, DecodesWhatTheWriterWrote) {
  // A full armour line carries 48 octets, so the lengths lie on and either side of one and two
  // lines. 1, 2 and 3 cover each amount of padding, and 70000 is more than the largest read.
  for (size_t length : {1, 2, 3, 47, 48, 49, 95, 96, 97, 1000, 70000}) {
    Bytes data(length);
    // i * 131 alone would repeat every 256 octets. The shifted term makes the blocks differ, so
    // lost or swapped ones show.
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>((i * 131) ^ (i >> 8));
    // The writer picks its header label from the first octet, and 0x88 makes this a signature.
    data[0] = 0x88;
    io::ByteArrayOutputStream text;
    ArmoredOutputStream armour(text);
    armour.write(data.data(), data.size());
    // The last line, the checksum and the tail are complete only after close().
    armour.close();
    const std::string armoured(test::view(text.bytes()));
    for (size_t step : {size_t{1} << 20, size_t{5}}) {
      for (size_t readSize : {size_t{65536}, size_t{2}}) {
        EXPECT_BYTES(test::view(data), decodeAll(armoured, step, readSize))
            << "length " << length << " step " << step << " read " << readSize;
      }
    }
  }
}

}  // namespace
}  // namespace ornavel::pgp::openpgp
