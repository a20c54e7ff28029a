/*
 * Feeds packet sequences to PGPObjectFactory and checks which objects come out, in which order,
 * and with what failure. Most input is put together with the packet builder, the rest comes from
 * GnuPG fixtures, and helpers reduce the objects to short strings that tables can list. Objects
 * with a body are views on the factory's stream: a body has to be read before the next object is
 * asked for, or it is passed over. Compressed data opens a second factory on its own stream, and
 * damage inside it shows while that stream is read.
 */
#include "openpgp/PGPObjectFactory.h"

#include <gtest/gtest.h>

#include "io/ByteArrayInputStream.h"
#include "io/Exception.h"
#include "openpgp/Crypto.h"
#include "openpgp/PGPCompressedData.h"
#include "openpgp/PGPEncryptedData.h"
#include "openpgp/PGPException.h"
#include "openpgp/PGPExperimental.h"
#include "openpgp/PGPLiteralData.h"
#include "openpgp/PGPMarker.h"
#include "openpgp/PGPOnePassSignatureList.h"
#include "openpgp/PGPPublicKey.h"
#include "openpgp/PGPPublicKeyRing.h"
#include "openpgp/PGPSecretKeyRing.h"
#include "openpgp/PGPSignatureList.h"
#include "tests/openpgp/CaseName.h"
#include "tests/support/Bytes.h"
#include "tests/support/packets/PacketBuilder.h"

namespace ornavel::pgp::openpgp {
namespace {

using Bytes = std::vector<uint8_t>;
using test::operator+;

Bytes fixture(const std::string& name) {
  return test::readFixture("openpgp/" + name);
}

// A short name for each kind of object, with the size of lists.
std::string kindOf(PGPObject& object) {
  if (auto* list = dynamic_cast<PGPEncryptedDataList*>(&object)) {
    return "encrypted(" + std::to_string(list->size()) + ")";
  }
  if (dynamic_cast<PGPMarker*>(&object)) return "marker";
  if (dynamic_cast<PGPCompressedData*>(&object)) return "compressed";
  if (dynamic_cast<PGPLiteralData*>(&object)) return "literal";
  if (auto* list = dynamic_cast<PGPOnePassSignatureList*>(&object)) {
    return "onepass(" + std::to_string(list->size()) + ")";
  }
  if (auto* list = dynamic_cast<PGPSignatureList*>(&object)) {
    return "signatures(" + std::to_string(list->size()) + ")";
  }
  if (dynamic_cast<PGPSecretKeyRing*>(&object)) return "secretring";
  if (dynamic_cast<PGPPublicKeyRing*>(&object)) return "publicring";
  if (dynamic_cast<PGPPublicKey*>(&object)) return "publickey";
  if (auto* experimental = dynamic_cast<PGPExperimental*>(&object)) {
    return "experimental" + std::to_string(experimental->getTag());
  }
  // A type not listed above gives a visible mismatch in the expected string and no crash.
  return "?";
}

// The kinds of all objects, then "end" (asked twice).
std::string kinds(const Bytes& data) {
  io::ByteArrayInputStream in(data);
  PGPObjectFactory factory(in);
  std::string out;
  while (auto object = factory.nextObject()) out += kindOf(*object) + " ";
  // The loop stopped at the first null. A second null is needed for "end", so a factory that
  // started again after its end would lack the word.
  if (factory.nextObject() == nullptr) out += "end";
  return out;
}

Bytes signature() {
  // A detached version 4 signature, with its GnuPG header.
  return fixture("detached-v4.gpg");
}

Bytes publicSubkey() {
  // rsa.pub: the public subkey packet and its binding signature.
  const Bytes pub = fixture("rings/rsa.pub");
  // The offset is tied to this very fixture: the octets before it hold the earlier packets of the
  // key. If rsa.pub is made anew, it has to be worked out again.
  return Bytes(pub.begin() + 361, pub.end());
}

// Made on first use and then shared, so session-key packets and encrypted data built in separate
// calls belong together.
const test::SessionKey& session() {
  static const test::SessionKey key = test::SessionKey::make(kAes128);
  return key;
}

// The value 01 02 is no real encrypted session key. That is enough here, because the factory
// parses the entry and does not decrypt it.
Bytes rsaEntry(uint64_t keyID) {
  return test::pkesk(keyID, kRsaGeneral, {{0x01, 0x02}});
}

// One input and the string that kinds() must give for it; each kind is followed by a space, and
// "end" closes the string.
struct KindsCase {
  const char* name;
  Bytes data;
  std::string expected;
};

std::vector<KindsCase> kindsCases() {
  const Bytes data = test::seipd(session(), test::literal("x"));
  // The number for encrypted data counts the session-key packets and not the data packet: RSA
  // entry, pass-phrase entry and data make encrypted(2), and data alone makes encrypted(0).
  // Signatures that follow each other become one list and another packet ends the run, so three, a
  // literal and two more give signatures(3) literal signatures(2).
  return {
      {"Empty", {}, "end"},
      {"MarkerThenList", test::marker() + rsaEntry(1) + test::skesk() + data,
       "marker encrypted(2) end"},
      {"BareEncryptedData", test::sed(session(), test::literal("x")), "encrypted(0) end"},
      {"SignedMessage", fixture("signed-none.gpg"), "onepass(1) literal signatures(1) end"},
      {"Compressed", fixture("signed-zip.gpg"), "compressed end"},
      {"SignatureRuns",
       signature() + signature() + signature() + test::literal("x") + signature() + signature(),
       "signatures(3) literal signatures(2) end"},
      {"OnePassRun",
       test::onePassSignature(0, 8, 1, 7, 0) + test::onePassSignature(0, 8, 1, 7) + test::marker(),
       "onepass(2) marker end"},
      {"SecretKeyRing", fixture("rings/rsa.gpg") + test::marker(), "secretring marker end"},
      {"PublicKeyRing", fixture("rings/rsa.pub") + test::marker(), "publicring marker end"},
      {"PublicSubkey", publicSubkey() + test::marker(), "publickey marker end"},
      {"Experimental", test::packet(60, {1}) + test::packet(61, {2}) + test::packet(63, {}),
       "experimental60 experimental61 experimental63 end"},
      {"UnreadBodiesPassedOver",
       test::literal("unread") + test::compressed(1, test::literal("unread")) +
           test::packet(62, {1, 2, 3}, test::Header::kNewPartial) + test::marker(),
       "literal compressed experimental62 marker end"},
  };
}

class ObjectKindsTest : public ::testing::TestWithParam<KindsCase> {};

TEST_P(ObjectKindsTest, Yields) {
  EXPECT_EQ(kinds(GetParam().data), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectKindsTest, ::testing::ValuesIn(kindsCases()),
                         test::CaseName());

// The message is a part that must occur in the failure text, so the wording around it may change
// without breaking the test.
struct FailureCase {
  const char* name;
  Bytes data;
  const char* message;
};

std::vector<FailureCase> failureCases() {
  const Bytes data = test::seipd(session(), test::literal("x"));
  // Well formed, with two values as a DSA signature would have, so the refusal is due to the
  // algorithm alone.
  const Bytes dsa = test::pkesk(5, kDsa, {{1}, {2}});
  // The version case is complete apart from its first octet: version 2, eight octets of key ID,
  // algorithm 1, then a one-bit number. The cut cases end inside a field: the literal header
  // promises a five-octet name and has one octet of it. 0xCB announces a new-format packet with
  // tag 11 but has no length after it, and '-' lacks the top bit that a packet header must have.
  return {
      {"DsaSessionKey", dsa + data, "17 (DSA)"},
      {"DsaAfterRsa", rsaEntry(1) + dsa + data, "17 (DSA)"},
      {"EdDsaSessionKey", test::pkesk(5, 22, {{1}, {2}}) + data, "22 (EdDSA)"},
      {"RunNotFollowedByData", rsaEntry(1) + test::literal("x"), "not followed by encrypted data"},
      {"RunAtEnd", rsaEntry(1), "not followed by encrypted data"},
      {"SessionKeyVersion", test::packet(1, {2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1}) + data,
       "version 2"},
      {"SessionKeyCut", test::packet(1, {3, 0, 0, 0}) + data, "truncated"},
      {"Tag0", test::packet(0, {}), "tag 0"},
      {"SecretSubkey", test::packet(7, {}), "tag 7"},
      {"Trust", test::packet(12, {0}), "tag 12"},
      {"UserID", test::userID("x"), "tag 13"},
      {"UserAttribute", test::packet(17, {}), "tag 17"},
      {"ModificationDetectionCode", test::packet(19, Bytes(20)), "tag 19"},
      {"SignatureCut", test::packet(2, {4, 0, 1}), "truncated"},
      {"LiteralHeaderCut", test::packet(11, {'b', 5, 'a'}), "truncated"},
      {"HeaderCut", {0xCB}, "truncated"},
      {"NotAPacket", {'-', '-'}, "invalid packet header"},
  };
}

class ObjectFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ObjectFailureTest, Fails) {
  try {
    kinds(GetParam().data);
    // Reached when the whole input was read without complaint. FAIL returns from the test, so the
    // handler below does not run.
    FAIL() << "no failure";
  } catch (const io::Exception& failure) {
    EXPECT_NE(failure.message().find(GetParam().message), std::string::npos)
        << failure.description();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectFailureTest, ::testing::ValuesIn(failureCases()),
                         test::CaseName());

TEST(EncryptedDataListTest, EntriesAndUnreadData) {
  const test::ElGamalKey& elg = test::elGamalKey(1);
  const Bytes dataBody = test::seipdBody(session(), test::literal("x"));
  // The first value is given with a leading zero octet, and the entry must hold it without: 00 7F
  // 01 is compared with 7F 01 below. The four entries use different algorithms and key IDs, so a
  // mix-up in their order would show.
  const Bytes message = test::pkesk(0x1122334455667788, kRsaEncryptOnly, {{0x00, 0x7F, 0x01}}) +
                        test::pkesk(0, elg, session(), kElGamalGeneral) +
                        test::pkesk(9, kEcdh, {{0x04, 0x05}}) + test::skesk(9) +
                        test::packet(18, dataBody, test::Header::kNewPartial);
  io::ByteArrayInputStream in(message);
  PGPObjectFactory factory(in);
  auto object = factory.nextObject();
  auto* list = dynamic_cast<PGPEncryptedDataList*>(object.get());
  // A fatal check, because the list is used through this pointer from here on.
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 4u);

  // A cast to a reference throws if the entry has another type, so a wrong kind fails the test and
  // is not used.
  auto& rsa = dynamic_cast<PGPPublicKeyEncryptedData&>(list->get(0));
  EXPECT_EQ(rsa.version, 3);
  EXPECT_EQ(rsa.getKeyID(), 0x1122334455667788u);
  EXPECT_EQ(rsa.getAlgorithm(), kRsaEncryptOnly);
  EXPECT_EQ(rsa.encryptedSessionKey, (std::vector<Mpi>{{0x7F, 0x01}}));
  auto& elGamal = dynamic_cast<PGPPublicKeyEncryptedData&>(list->get(1));
  EXPECT_EQ(elGamal.getKeyID(), 0u);
  EXPECT_EQ(elGamal.encryptedSessionKey.size(), 2u);
  auto& ecdh = dynamic_cast<PGPPublicKeyEncryptedData&>(list->get(2));
  // For ECDH the octets are kept as they were stored, with the bit count in front: 04 05 has 3 + 8
  // = 11 bits, so the count is 00 0B.
  EXPECT_EQ(ecdh.ecdhData, (Bytes{0x00, 0x0B, 0x04, 0x05}));
  EXPECT_NE(dynamic_cast<PGPPBEEncryptedData*>(&list->get(3)), nullptr);

  // The data packet is shared and not read yet: its body comes whole, partial chunks joined.
  const auto& packet = list->get(0).getDataPacket();
  // Compares the pointers: the entries must share one data packet. Its body is a stream that can
  // be read once, so reading it through one entry uses it up for the others too.
  EXPECT_EQ(packet, list->get(3).getDataPacket());
  EXPECT_EQ(packet->tag, 18);
  Bytes body;
  io::readAll(*packet->body, body);
  // dataBody is the whole packet body as built, so the reader must neither strip its first octets
  // nor leave chunk lengths in it.
  EXPECT_EQ(body, dataBody);
  EXPECT_EQ(factory.nextObject(), nullptr);
}

// The encrypted data is read through the factory's stream after the list was made.
TEST(EncryptedDataListTest, DataReadAfterTheList) {
  const Bytes message = rsaEntry(1) + test::packet(9, {1, 2, 3}) + test::marker();
  io::ByteArrayInputStream in(message);
  PGPObjectFactory factory(in);
  auto list = factory.nextObject();
  EXPECT_EQ(in.remaining(), 0u);  // read ahead in blocks, but the body is still to come
  auto& entry = dynamic_cast<PGPEncryptedDataList&>(*list).get(0);
  uint8_t first = 0;
  // Takes one of the three octets and leaves 2 and 3 unread, so the next call has to start from
  // the middle of a body.
  ASSERT_EQ(entry.getDataPacket()->body->read(&first, 1), 1u);
  EXPECT_EQ(first, 1);
  // Asking on passes over the rest of the data packet.
  EXPECT_EQ(kindOf(*factory.nextObject()), "marker");
}

TEST(LiteralDataTest, HeaderFieldsAndBody) {
  // Mixed line ends in text format: the body must come back octet for octet, without any
  // conversion.
  const Bytes text = test::toBytes("line\r\nline\n");
  const Bytes message = test::literal(text, 't', "name.txt", 0x12345678) + test::marker();
  io::ByteArrayInputStream in(message);
  PGPObjectFactory factory(in);
  auto object = factory.nextObject();
  auto& literal = dynamic_cast<PGPLiteralData&>(*object);
  EXPECT_EQ(literal.getFormat(), 't');
  EXPECT_EQ(literal.getFileName(), "name.txt");
  EXPECT_EQ(literal.getModificationTime(), 0x12345678u);
  Bytes body;
  io::readAll(literal.getInputStream(), body);
  EXPECT_EQ(body, text);
}

// Reads the objects inside compressed data: the literal body, then the kinds that follow.
std::string unpack(const Bytes& message, Bytes& literalBody) {
  io::ByteArrayInputStream in(message);
  PGPObjectFactory outer(in);
  auto object = outer.nextObject();
  auto& compressed = dynamic_cast<PGPCompressedData&>(*object);
  // The inner factory reads from this stream, and this stream from the outer packet. The outer
  // objects must stay alive, and the outer factory must not be moved on, until the loop is done.
  auto stream = compressed.getDataStream();
  PGPObjectFactory inner(*stream);
  std::string out;
  while (auto next = inner.nextObject()) {
    out += kindOf(*next) + " ";
    if (auto* literal = dynamic_cast<PGPLiteralData*>(next.get())) {
      // Has to happen inside the loop, before the next object is asked for, or the body would be
      // lost.
      io::readAll(literal->getInputStream(), literalBody);
    }
  }
  return out + "end";
}

struct CompressionCase {
  const char* name;
  Bytes message;
  std::string expected;
  size_t literalLength;
};

Bytes bigText() {
  Bytes text;
  for (int i = 0; text.size() < 200000; ++i) {
    const Bytes line = test::toBytes("line " + std::to_string(i * 7919 % 10007) + "\n");
    text.insert(text.end(), line.begin(), line.end());
  }
  return text;
}

std::vector<CompressionCase> compressionCases() {
  const Bytes inner = test::literal(bigText()) + test::marker();
  // The marker after the large literal shows that reading goes on correctly behind a long body.
  // The partial and indeterminate headers do not state the full length at the start, so the
  // decompressor has to manage without it.
  return {
      {"GnuPGZip", fixture("signed-zip.gpg"), "onepass(1) literal signatures(1) end", 13},
      {"GnuPGZlib", fixture("signed-zlib.gpg"), "onepass(1) literal signatures(1) end", 13},
      {"GnuPGBZip2", fixture("signed-bzip2.gpg"), "onepass(1) literal signatures(1) end", 13},
      {"Stored", test::compressed(0, inner), "literal marker end", bigText().size()},
      {"ZipLarge", test::compressed(1, inner), "literal marker end", bigText().size()},
      {"ZlibLarge", test::compressed(2, inner, test::Header::kNewPartial), "literal marker end",
       bigText().size()},
      {"BZip2Large", test::compressed(3, inner, test::Header::kOldIndeterminate),
       "literal marker end", bigText().size()},
  };
}

class CompressionTest : public ::testing::TestWithParam<CompressionCase> {};

TEST_P(CompressionTest, Decompresses) {
  Bytes body;
  EXPECT_EQ(unpack(GetParam().message, body), GetParam().expected);
  EXPECT_EQ(body.size(), GetParam().literalLength);
  // 13 is the length of the text in the GnuPG fixtures, "hello, world" and a newline. Any other
  // length means the large text.
  if (body.size() == 13) {
    EXPECT_EQ(test::view(body), "hello, world\n");
  } else {
    EXPECT_EQ(body, bigText());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompressionTest, ::testing::ValuesIn(compressionCases()),
                         test::CaseName());

struct DamageCase {
  const char* name;
  Bytes message;
};

// Counts from 1: 1 is the last octet. fromEnd must be between 1 and the size of the data. XOR with
// 0x55 changes the octet whatever it was.
Bytes flipped(Bytes data, size_t fromEnd) {
  data[data.size() - fromEnd] ^= 0x55;
  return data;
}

// Raw deflate has no checksum: a reserved block type (RFC 1951 3.2.3) shows the damage.
Bytes reservedBlockType() {
  Bytes data = test::compressed(1, test::literal("hello"));
  // Deflate reads the lowest bits first: 0xFF sets the last-block bit and then the type bits 11,
  // which is the reserved type.
  data[3] = 0xFF;  // after the two-octet header and the algorithm octet
  return data;
}

Bytes cut(Bytes data, size_t octets) {
  // Keep the header's length right: rebuild the packet around a shorter body.
  Bytes body(data.begin() + 2, data.end() - static_cast<long>(octets));
  return test::packet(8, body);
}

std::vector<DamageCase> damageCases() {
  const Bytes inner = test::literal(bigText());
  // For ZLIB the second octet from the end lies in the four-octet checksum, so the text is intact
  // and the check alone can notice. The other cases damage or shorten the compressed data itself.
  return {
      {"ZipDamaged", reservedBlockType()},
      {"ZlibChecksum", flipped(test::compressed(2, inner), 2)},
      {"BZip2Damaged", flipped(test::compressed(3, inner), 100)},
      {"ZipTruncated", cut(test::compressed(1, test::literal("hello")), 3)},
      {"BZip2Truncated", cut(test::compressed(3, test::literal("hello")), 3)},
  };
}

class DamagedCompressionTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedCompressionTest, FailsAsRead) {
  Bytes body;
  // unpack reads the body and then asks for more objects, so damage that shows only at the end of
  // the stream is reached as well.
  EXPECT_THROW(unpack(GetParam().message, body), PGPException);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedCompressionTest, ::testing::ValuesIn(damageCases()),
                         test::CaseName());

// The packet is accepted and its algorithm number can be asked for; the failure waits until the
// data is opened. A caller can thus still pass over such a packet.
TEST(CompressionTest, UnknownAlgorithmFails) {
  const Bytes message = test::compressed(4, test::literal("x"));
  io::ByteArrayInputStream in(message);
  PGPObjectFactory factory(in);
  auto object = factory.nextObject();
  auto& compressed = dynamic_cast<PGPCompressedData&>(*object);
  EXPECT_EQ(compressed.getAlgorithm(), 4);
  EXPECT_THROW(compressed.getDataStream(), PGPException);
}

}  // namespace
}  // namespace ornavel::pgp::openpgp
