#include "openpgp/ArmoredOutputStream.h"

#include <gtest/gtest.h>

#include "tests/openpgp/CaseName.h"
#include "tests/support/Bytes.h"

namespace ornavel::pgp::openpgp {
namespace {

using Bytes = std::vector<uint8_t>;

// A signature packet header and a body of i * 7 + 1, `total` octets in all.
Bytes signatureOctets(size_t total) {
  Bytes data = {0x88, static_cast<uint8_t>(total - 2)};
  for (size_t i = 0; i + 2 < total; ++i) data.push_back(static_cast<uint8_t>(i * 7 + 1));
  return data;
}

struct EncodeCase {
  const char* name;
  Bytes data;
  std::string expected;
};

const std::string kLine1 = "iF4BCA8WHSQrMjlAR05VXGNqcXh/ho2Um6KpsLe+xczT2uHo7/b9BAsSGSAnLjU8\n";
const std::string kLine2 = "Q0pRWF9mbXR7gomQl56lrLO6wcjP1t3k6/L5AAcOFRwjKjE4P0ZNVFtiaXB3foWM\n";

const EncodeCase kEncodeCases[] = {
    // 96 octets: two full lines, the checksum line right after.
    {"MultipleOf48", signatureOctets(96),
     "-----BEGIN PGP SIGNATURE-----\n\n" + kLine1 + kLine2 +
         "=tHA2\n-----END PGP SIGNATURE-----\n"},
    // 97 octets: a last line of four characters ending in "==".
    {"OneMore", signatureOctets(97),
     "-----BEGIN PGP SIGNATURE-----\n\n" + std::string("iF8") + kLine1.substr(3) + kLine2 +
         "kw==\n=U9+K\n-----END PGP SIGNATURE-----\n"},
    {"OtherTagIsMessage",
     {0xCB, 0x01, 0x42},
     "-----BEGIN PGP MESSAGE-----\n\nywFC\n=jUju\n-----END PGP MESSAGE-----\n"},
    {"NoData", {}, ""},
};

class ArmourEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(ArmourEncodeTest, ExactBytes) {
  const EncodeCase& c = GetParam();
  // In one write, and octet by octet.
  for (size_t piece : {c.data.size() + 1, size_t{1}}) {
    io::ByteArrayOutputStream out;
    ArmoredOutputStream armour(out);
    for (size_t i = 0; i < c.data.size(); i += piece) {
      armour.write(c.data.data() + i, std::min(piece, c.data.size() - i));
    }
    armour.close();
    armour.close();
    EXPECT_BYTES(c.expected, test::view(out.bytes())) << "piece " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ArmourEncodeTest, ::testing::ValuesIn(kEncodeCases),
                         test::CaseName());

}  // namespace
}  // namespace ornavel::pgp::openpgp
