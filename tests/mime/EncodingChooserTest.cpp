#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "io/Exception.h"
#include "io/InputStream.h"
#include "mime/EncodingChooser.h"

namespace ornavel::pgp::mime {
namespace {

// Delivers `bytes` one byte per read, then fails with an IOException when told to; counts
// the bytes taken, to show where the choice stopped.
class ScriptedInputStream final : public io::InputStream {
 public:
  explicit ScriptedInputStream(std::string bytes, bool failAtEnd = false)
      : m_bytes(std::move(bytes)), m_failAtEnd(failAtEnd) {}
  size_t read(uint8_t* buffer, size_t length) override {
    if (length == 0) return 0;
    if (m_taken == m_bytes.size()) {
      if (m_failAtEnd) throw io::IOException("decoding failed");
      return 0;
    }
    buffer[0] = static_cast<uint8_t>(m_bytes[m_taken++]);
    return 1;
  }
  size_t taken() const { return m_taken; }

 private:
  std::string m_bytes;
  bool m_failAtEnd;
  size_t m_taken = 0;
};

enum Kind { kText, kTextNamed, kOther, kOtherNamed };

struct ChoiceCase {
  const char* name;
  std::string content;
  Kind kind;
  std::optional<std::string> charset;
  const char* expected;
};

std::string caseName(const ::testing::TestParamInfo<ChoiceCase>& info) {
  return info.param.name;
}

std::string choose(io::InputStream& in, Kind kind, const std::optional<std::string>& charset) {
  return chooseTransferEncoding(in, kind == kText || kind == kTextNamed,
                                kind == kTextNamed || kind == kOtherNamed, charset);
}

class TransferEncodingChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(TransferEncodingChoice, Chooses) {
  const ChoiceCase& c = GetParam();
  ScriptedInputStream in(c.content);
  EXPECT_EQ(c.expected, choose(in, c.kind, c.charset));
}

const std::string k998(998, 'a');
const std::string k999(999, 'a');
const std::string kThousandAscii(1000, 'x');
const std::nullopt_t none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Table, TransferEncodingChoice,
    ::testing::Values(
        ChoiceCase{"EmptyText", "", kText, none, "7bit"},
        ChoiceCase{"EmptyOther", "", kOtherNamed, none, "7bit"},
        ChoiceCase{"AsciiText", "Hello\tthere\nbye\r\n", kText, none, "7bit"},
        ChoiceCase{"AsciiOther", "Hello\r\n", kOther, none, "7bit"},
        ChoiceCase{"LineOf998", k998 + "\r\n" + k998 + "\n" + k998, kOther, none, "7bit"},
        ChoiceCase{"LongLineText", k999, kText, none, "quoted-printable"},
        ChoiceCase{"LongLineOther", "ab\n" + k999 + "\n", kOther, none, "base64"},
        ChoiceCase{"LongLineOtherNamed", k999, kOtherNamed, none, "quoted-printable"},
        ChoiceCase{"LongLineThenNonAsciiOtherNamed", k999 + "\x80", kOtherNamed, none, "base64"},
        ChoiceCase{"FewNonAsciiText", "caf\xC3\xA9 au lait", kText, none, "quoted-printable"},
        ChoiceCase{"EqualCountsText", "ab\xC3\xA9", kText, none, "base64"},
        ChoiceCase{"MostlyNonAsciiText", "\xC3\xA9\xC3\xA9z", kText, none, "base64"},
        ChoiceCase{"ControlBytesAreNotAscii", std::string("ab\x00\x0B\x0C\x7F", 6), kText, none,
                   "base64"},
        ChoiceCase{"OneNonAsciiOther", kThousandAscii + "\xFF" + kThousandAscii, kOther, none,
                   "base64"},
        // Octets met inside runs of printable text, and the line limit reached by tabs.
        ChoiceCase{"DelInsideARun", std::string(20, 'x') + "\x7F" + std::string(20, 'x'), kOther,
                   none, "base64"},
        ChoiceCase{"NonAsciiInsideARunText", "abcdefghij\x80klmnopqrstuvwxyz", kText, none,
                   "quoted-printable"},
        ChoiceCase{"TabsMakeALongLine", std::string(991, 'a') + std::string(8, '\t'), kOther, none,
                   "base64"},
        ChoiceCase{"CrInsideARunEndsTheLine", std::string(990, 'a') + "\r" + std::string(990, 'a'),
                   kOther, none, "7bit"},
        ChoiceCase{"Utf16NamedText", "caf\xC3\xA9 au lait", kTextNamed, "UTF-16", "base64"},
        ChoiceCase{"Utf16LongLineNamedText", k999, kTextNamed, "utf-16le", "base64"},
        ChoiceCase{"Utf16NamedAsciiText", "abc", kTextNamed, "UTF-16", "7bit"},
        ChoiceCase{"Utf16UnnamedText", "caf\xC3\xA9 au lait", kText, "UTF-16", "quoted-printable"},
        ChoiceCase{"UnknownValidCharset", "caf\xC3\xA9 au lait", kTextNamed, "x-no-such-charset",
                   "quoted-printable"},
        ChoiceCase{"InvalidCharsetName", "caf\xC3\xA9 au lait", kTextNamed, "utf 8", "base64"},
        ChoiceCase{"EmptyCharsetName", "caf\xC3\xA9 au lait", kTextNamed, "", "base64"},
        ChoiceCase{"Latin1Named", "caf\xE9 au lait", kTextNamed, "ISO-8859-1", "quoted-printable"}),
    caseName);

TEST(TransferEncodingChoice, StopsAsEarlyAsTheAnswerIsCertain) {
  const std::string tail(5000, 'x');
  struct Case {
    std::string content;
    Kind kind;
    std::optional<std::string> charset;
    size_t taken;
  } cases[] = {
      {"ab\x80" + tail, kOther, none, 3},
      {"ab\x80" + tail, kOtherNamed, none, 3},
      {k999 + tail, kOther, none, 999},
      {"a\xC3" + tail, kTextNamed, "UTF-32", 2},
      {"a\xC3" + tail, kText, none, 2 + tail.size()},  // the ratio needs every byte
      {k999 + tail, kOtherNamed, none, 999 + tail.size()},
  };
  for (const Case& c : cases) {
    ScriptedInputStream in(c.content);
    choose(in, c.kind, c.charset);
    EXPECT_EQ(c.taken, in.taken()) << c.kind;
  }
}

TEST(TransferEncodingChoice, BytesBeforeAReadFailureDecide) {
  struct Case {
    std::string delivered;
    Kind kind;
    const char* expected;
  } cases[] = {
      {"", kText, "7bit"},          {"", kOther, "7bit"},
      {"", kTextNamed, "base64"},   {"", kOtherNamed, "base64"},
      {"abc", kOtherNamed, "7bit"}, {"caf\xC3\xA9 au lait", kText, "quoted-printable"},
      {k999, kOther, "base64"},
  };
  for (const Case& c : cases) {
    ScriptedInputStream in(c.delivered, true);
    EXPECT_EQ(c.expected, choose(in, c.kind, none)) << c.kind << " " << c.delivered.size();
  }
  EXPECT_EQ("7bit", transferEncodingWhenUnreadable(false));
  EXPECT_EQ("base64", transferEncodingWhenUnreadable(true));
}

TEST(TransferEncodingChoice, OutOfMemoryIsNotSwallowed) {
  class Exhausted final : public io::InputStream {
   public:
    size_t read(uint8_t*, size_t) override { throw io::OutOfMemoryError(); }
  } in;
  EXPECT_THROW(choose(in, kText, none), io::OutOfMemoryError);
}

TEST(CharsetLineBreaks, WideAndInvalidNamesCount) {
  for (const char* name :
       {"UTF-16", "utf-16be", "UTF-16LE", "UTF-32", "utf-32le", "UCS-2", "ucs-4", "ISO-10646-UCS-2",
        "UnicodeLittle", "", "-utf8", "UTF-8;", "a b", "utf-8//TRANSLIT"}) {
    EXPECT_TRUE(crlfIsNotAsciiIn(name)) << name;
  }
  for (const char* name : {"UTF-8", "us-ascii", "ISO-8859-15", "windows-1252", "KOI8-R",
                           "ISO-2022-JP", "x-no-such-charset", "1st.charset:v2_+"}) {
    EXPECT_FALSE(crlfIsNotAsciiIn(name)) << name;
  }
}

TEST(CharsetLineBreaks, SystemConvertersAnswerForOtherNames) {
  // EBCDIC writes LF as 0x25; only known through the system's converters.
  if (!crlfIsNotAsciiIn("IBM037")) GTEST_SKIP() << "no EBCDIC converter installed";
  EXPECT_TRUE(crlfIsNotAsciiIn("ibm037"));
}

TEST(MessageEncodingChoice, AgreesWithTheBodyAsWritten) {
  struct Case {
    std::string content;
    const char* expected;
  } cases[] = {
      {"", "7bit"},
      {"Reporting-MTA: dns; example.org\r\n", "7bit"},
      {"Subject: caf\xC3\xA9\n", "8bit"},
      {"a\x01\x7F\n", "8bit"},
      {std::string("a\0b", 3), "binary"},
      {k999, "binary"},
      {k998 + "\n\xFF", "8bit"},
  };
  for (const Case& c : cases) {
    ScriptedInputStream in(c.content);
    EXPECT_EQ(c.expected, chooseMessageEncoding(in)) << c.content.size();
  }
}

}  // namespace
}  // namespace ornavel::pgp::mime
