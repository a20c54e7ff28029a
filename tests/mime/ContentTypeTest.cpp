#include "mime/ContentType.h"

#include <gtest/gtest.h>

#include "mime/MessagingException.h"
#include "support/Bytes.h"

namespace ornavel::pgp::mime {
namespace {

struct ParseCase {
  const char* name;
  const char* text;
  bool parses;
  const char* primary = "";
  const char* sub = "";
  const char* parameter = "";  // name of a parameter to look up
  const char* value = "";      // its expected value
};

class ContentTypeParse : public testing::TestWithParam<ParseCase> {};

TEST_P(ContentTypeParse, Grammar) {
  const auto& c = GetParam();
  if (!c.parses) {
    EXPECT_THROW(ContentType{c.text}, ParseException);
    return;
  }
  ContentType type(c.text);
  EXPECT_EQ(type.getPrimaryType(), c.primary);
  EXPECT_EQ(type.getSubType(), c.sub);
  if (*c.parameter) {
    EXPECT_EQ(type.getParameter(c.parameter), c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentTypeParse,
    testing::Values(
        ParseCase{"Plain", "text/plain", true, "text", "plain"},
        ParseCase{"MixedCaseKept", "Multipart/ENCRYPTED; PROTOCOL=\"Application/PGP-Encrypted\"",
                  true, "Multipart", "ENCRYPTED", "protocol", "Application/PGP-Encrypted"},
        ParseCase{"FoldedWithComments",
                  "multipart/encrypted (c) ;\r\n\tprotocol = \"a\\\"b\" (x (nested)) ;", true,
                  "multipart", "encrypted", "protocol", "a\"b"},
        ParseCase{"QuotedCrLfDropped", "a/b; n=\"x\r\n y\"", true, "a", "b", "n", "x y"},
        ParseCase{"TrailingSemicolon", "a/b;", true, "a", "b"},
        ParseCase{"SecondValueWins", "a/b; x=1; X=2", true, "a", "b", "x", "2"},
        ParseCase{"Empty", "", false}, ParseCase{"NoSlash", "text", false},
        ParseCase{"NoSubtype", "text/", false},
        ParseCase{"UnquotedSlash", "multipart/encrypted; protocol=application/pgp-encrypted",
                  false},
        ParseCase{"NoEquals", "a/b; x", false}, ParseCase{"NoValue", "a/b; x=", false},
        ParseCase{"JunkAfterValue", "a/b; x=1 y", false},
        ParseCase{"UnclosedQuote", "a/b; x=\"1", false},
        ParseCase{"UnclosedComment", "a/b (c", false},
        ParseCase{"HighByte", "t\xe9xt/plain", false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ContentType, Match) {
  const ContentType multipart("multipart", "*");
  const ContentType encrypted("multipart", "encrypted");
  EXPECT_TRUE(encrypted.match(ContentType("MULTIPART/Encrypted; x=1")));
  EXPECT_TRUE(encrypted.match(ContentType("multipart/*")));
  EXPECT_FALSE(encrypted.match(ContentType("multipart/signed")));
  EXPECT_FALSE(encrypted.match(ContentType("text/encrypted")));
  EXPECT_TRUE(multipart.match(std::optional<std::string>("Multipart/Alternative")));
  EXPECT_FALSE(multipart.match(std::optional<std::string>("multipart")));
  EXPECT_FALSE(multipart.match(std::optional<std::string>("multipart/")));
  EXPECT_FALSE(multipart.match(std::optional<std::string>("multipart/mixed; b")));
  EXPECT_FALSE(multipart.match(std::optional<std::string>()));
}

struct WriteCase {
  const char* name;
  const char* text;
  const char* written;  // after charset=us-ascii is added
};

class ContentTypeWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ContentTypeWrite, AddsCharsetLast) {
  ContentType type(GetParam().text);
  type.setParameter("charset", "us-ascii");
  EXPECT_BYTES(GetParam().written, type.toString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentTypeWrite,
    testing::Values(
        WriteCase{"Bare", "text/plain", "text/plain; charset=us-ascii"},
        WriteCase{"NamesLoweredCommentsDropped", "Text/Plain (c); Format=flowed (d)",
                  "Text/Plain; format=flowed; charset=us-ascii"},
        WriteCase{"Quoting", "text/x; a=\"\"; b=\"x y\"; c=\"q\\\"\\\\\"; d=\"a=b\"; e=\"\t\"",
                  "text/x; a=\"\"; b=\"x y\"; c=\"q\\\"\\\\\"; d=\"a=b\"; e=\"\t\"; "
                  "\r\n\tcharset=us-ascii"},
        WriteCase{"FoldsBeforeParameter",
                  "text/plain; name=\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa b\"",
                  "text/plain; \r\n\tname=\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa b\"; "
                  "\r\n\tcharset=us-ascii"},
        WriteCase{"FoldsLongValueAtLastBlank",
                  "text/plain; name=\"aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeeeeeeee "
                  "ffffffffff gggggggggg\"",
                  "text/plain; \r\n\tname=\"aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd "
                  "eeeeeeeeee\r\n ffffffffff gggggggggg\"; charset=us-ascii"},
        WriteCase{
            "LongValueWithoutBlankStaysWhole",
            "text/plain; "
            "x=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
            "text/plain; "
            "\r\n\tx=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa; "
            "\r\n\tcharset=us-ascii"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace ornavel::pgp::mime
