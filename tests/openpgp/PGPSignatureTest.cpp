/*
 * Checks how signature packets are parsed into fields and written out again. Packets come from
 * fixtures or are built by hand, are parsed through PGPObjectFactory, and the resulting signature
 * is asked for its fields and its encoding. The expected encoding is computed independently by
 * oldHeader, so the comparison covers header and body octet by octet. Malformed input has to
 * surface as a PGPException while parsing.
 */
#include "openpgp/PGPSignature.h"

#include <gtest/gtest.h>

#include "io/ByteArrayInputStream.h"
#include "openpgp/PGPException.h"
#include "openpgp/PGPObjectFactory.h"
#include "openpgp/PGPSignatureList.h"
#include "openpgp/PacketBodyInputStream.h"
#include "openpgp/PacketInputStream.h"
#include "tests/openpgp/CaseName.h"
#include "tests/support/Bytes.h"
#include "tests/support/packets/PacketBuilder.h"

namespace ornavel::pgp::openpgp {
namespace {

using Bytes = std::vector<uint8_t>;
using test::operator+;

// The body of the one packet in `packet`.
Bytes bodyOf(const Bytes& packet) {
  io::ByteArrayInputStream in(packet);
  PacketInputStream packets(in);
  Bytes body;
  io::readAll(*packets.readPacket(), body);
  return body;
}

// Parses through the object factory, which gives a list even for a single signature. The cast to a
// reference throws std::bad_cast if the first object is something else, and a PGPException from
// parsing passes through to the caller, which MalformedFails relies on.
std::shared_ptr<PGPSignature> readSignature(const Bytes& packet) {
  io::ByteArrayInputStream in(packet);
  PGPObjectFactory factory(in);
  auto object = factory.nextObject();
  auto& list = dynamic_cast<PGPSignatureList&>(*object);
  EXPECT_EQ(list.size(), 1u);
  return list.get(0);
}

// Builds the expected packet for tag 2 with the fewest length octets. 0x88 is the packet bit 0x80
// plus the tag shifted left by two (2 << 2 = 8), and the low two bits choose 1, 2 or 4 length
// octets. A body of 300 octets (0x012C) thus starts 89 01 2C.
Bytes oldHeader(const Bytes& body) {
  Bytes packet;
  if (body.size() <= 0xFF) {
    packet = {0x88, static_cast<uint8_t>(body.size())};
  } else if (body.size() <= 0xFFFF) {
    packet = {0x89, static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
  } else {
    packet = {0x8A, static_cast<uint8_t>(body.size() >> 24),
              static_cast<uint8_t>(body.size() >> 16), static_cast<uint8_t>(body.size() >> 8),
              static_cast<uint8_t>(body.size())};
  }
  return packet + body;
}

struct GnuPGCase {
  const char* name;
  const char* file;
  int version;
  int keyAlgorithm;
  int hashAlgorithm;
  // An RSA signature is one MPI; a DSA signature is two, r and s.
  size_t mpis;
};

const GnuPGCase kGnuPGCases[] = {
    {"Version4Rsa", "openpgp/detached-v4.gpg", 4, 1, 8, 1},
    {"Version3Rsa", "openpgp/detached-v3.gpg", 3, 1, 2, 1},
    {"Version4Dsa", "openpgp/detached-dsa.gpg", 4, 17, 2, 2},
};

class GnuPGSignatureTest : public ::testing::TestWithParam<GnuPGCase> {};

// Received in any header form, a signature comes out with the shortest old-format header and
// the same body.
TEST_P(GnuPGSignatureTest, EncodedAgainWithOldShortestHeader) {
  const GnuPGCase& c = GetParam();
  const Bytes body = bodyOf(test::readFixture(c.file));
  // The same body is wrapped anew in each header form, so the expected output is identical in all
  // four rounds.
  for (auto header : {test::Header::kOld, test::Header::kNew, test::Header::kNewFiveOctet,
                      test::Header::kNewPartial}) {
    const auto signature = readSignature(test::packet(2, body, header));
    EXPECT_EQ(signature->getVersion(), c.version);
    EXPECT_EQ(signature->getKeyAlgorithm(), c.keyAlgorithm);
    EXPECT_EQ(signature->getHashAlgorithm(), c.hashAlgorithm);
    EXPECT_EQ(signature->getSignatureMpis().size(), c.mpis);
    io::ByteArrayOutputStream out;
    signature->encode(out);
    EXPECT_BYTES(test::view(oldHeader(body)), test::view(out.bytes()));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GnuPGSignatureTest, ::testing::ValuesIn(kGnuPGCases),
                         test::CaseName());

TEST(SignatureFieldsTest, VersionThree) {
  const auto signature = readSignature(test::readFixture("openpgp/detached-v3.gpg"));
  EXPECT_EQ(signature->getKeyID(), 0x641962C0DBA4D1B9u);
  EXPECT_NE(signature->getCreationTime(), 0u);
  EXPECT_EQ(signature->getSignatureType(), 0);
}

// MPIs with leading zero octets or a wrong bit count come out in their shortest form.
TEST(SignatureFieldsTest, MpisShortestForm) {
  // Version 4, type 1, DSA, hash 10, two octets of hashed subpackets, one octet of unhashed ones,
  // then the two check octets 12 34. The MPIs follow directly.
  const Bytes head = {4, 0x01, 17, 10, 0, 2, 0xAA, 0xBB, 0, 1, 0xCC, 0x12, 0x34};
  const Bytes received = head + Bytes{0x00, 0x20, 0x00, 0x00, 0x00, 0x05,  // 32 bits: 5
                                      0x00, 0x09, 0x01, 0xFF,              // 9 bits: 0x1FF
                                      0xEE};                               // kept as read
  const auto signature = readSignature(test::packet(2, received));
  EXPECT_EQ(signature->getHashedSubpackets(), (Bytes{0xAA, 0xBB}));
  EXPECT_EQ(signature->getUnhashedSubpackets(), (Bytes{0xCC}));
  EXPECT_EQ(signature->getHashAlgorithm(), 10);
  // The value 5 is binary 101, so its count drops from 32 bits to 3 and its three zero octets go.
  // 0x1FF already has exactly 9 bits and stays.
  const Bytes expected = head + Bytes{0x00, 0x03, 0x05, 0x00, 0x09, 0x01, 0xFF, 0xEE};
  EXPECT_BYTES(test::view(oldHeader(expected)), test::view(signature->getEncoded()));
}

TEST(SignatureFieldsTest, UnknownVersionKeptRaw) {
  // Lengths on both sides of 0xFF and 0xFFFF, where the header grows from one length octet to two
  // and then to four.
  for (size_t length : {size_t{255}, size_t{256}, size_t{65535}, size_t{65536}}) {
    Bytes body(length, 0x5A);
    body[0] = 9;
    const auto signature = readSignature(test::packet(2, body));
    EXPECT_EQ(signature->getVersion(), 9);
    // With an unknown version nothing after the version octet is interpreted, so no hash algorithm
    // is available.
    EXPECT_EQ(signature->getHashAlgorithm(), -1);
    EXPECT_BYTES(test::view(oldHeader(body)), test::view(signature->getEncoded()));
  }
}

TEST(SignatureFieldsTest, MalformedFails) {
  // Version 3 whose hashed length is not 5; a version 4 MPI running past the end.
  EXPECT_THROW(readSignature(test::packet(2, {3, 6, 0, 0, 0, 0, 0, 0})), PGPException);
  // The bit count 9 calls for (9 + 7) / 8 = 2 octets, but one is left.
  EXPECT_THROW(readSignature(test::packet(2, {4, 0, 1, 8, 0, 0, 0, 0, 1, 2, 0, 9, 1})),
               PGPException);
}

}  // namespace
}  // namespace ornavel::pgp::openpgp
