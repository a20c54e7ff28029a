/*
 * Loads secret key files into a collection and compares the rings, keys and protection fields with
 * tables of expected values. Most input comes from fixtures, some of them changed by inserting
 * packets at known offsets, and version 3 keys are built in memory. A load either takes the whole
 * input or fails as a whole: one bad packet after a good ring still means an exception. Rings are
 * told apart by the key ID of their primary key, and a later ring with the same ID replaces the
 * earlier one.
 */
#include "openpgp/PGPSecretKeyRingCollection.h"

#include <gtest/gtest.h>

#include <optional>

#include "io/ByteArrayInputStream.h"
#include "io/Exception.h"
#include "openpgp/PGPException.h"
#include "tests/openpgp/CaseName.h"
#include "tests/support/Bytes.h"
#include "tests/support/packets/PacketBuilder.h"

namespace ornavel::pgp::openpgp {
namespace {

using Bytes = std::vector<uint8_t>;
using test::operator+;

Bytes ring(const std::string& name) {
  return test::readFixture("openpgp/rings/" + name);
}

// Works on its own copy, so the fixture data stays as it was. The offset may be anything from 0 to
// the size of the data.
Bytes splice(Bytes data, size_t offset, const Bytes& inserted) {
  data.insert(data.begin() + static_cast<long>(offset), inserted.begin(), inserted.end());
  return data;
}

// GnuPG's old comment packet: tag 61, new format.
const Bytes kComment = {0xFD, 0x05, 'G', 'P', 'G', ' ', 'x'};
// Offsets in rsa.gpg (see ../data/keys/README.md): after the secret key packet, after the user
// ID packet, after the secret subkey packet.
constexpr size_t kAfterKey = 475;
// These places hold for the present rsa.gpg only; an insertion elsewhere than on a packet boundary
// would test damaged data instead.
constexpr size_t kAfterUserID = 507;
constexpr size_t kAfterSubkey = 1172;

// The defaults describe a key without protection, so plain keys need just an ID and an algorithm
// in the tables.
struct Key {
  uint64_t keyID;
  uint8_t algorithm;
  uint8_t s2kUsage = 0;
  uint8_t cipher = 0;
  size_t specifier = 0;  // octets
  size_t iv = 0;
  bool secret = true;  // secret material present
};

// With failure set, the rings are not looked at. Otherwise each ring listed must have at least one
// key, as the test reads its first entry.
struct LoadCase {
  const char* name;
  Bytes data;
  std::vector<std::vector<Key>> rings;  // each ring's secret keys, in order
  const char* failure = nullptr;        // part of the failure message instead
};

const Key kRsa = {0xF671EE1042630252, 1};
const Key kRsaSub = {0x641962C0DBA4D1B9, 1};

std::vector<LoadCase> loadCases() {
  // A protected key such as {.., 1, 254, 3, 11, 8} means RSA, usage 254, cipher 3 (CAST5), an
  // 11-octet specifier (type, hash, 8 of salt, count) and an IV of one 8-octet block; AES has 16
  // there. Nested splices insert at the later offset first, since 14 octets of comments at 475
  // would move everything behind them. Comment packets are accepted after a key packet, but not
  // after a user ID or after the last ring.
  return {
      {"Empty", {}, {}},
      {"Rsa", ring("rsa.gpg"), {{kRsa, kRsaSub}}},
      {"DsaElGamal", ring("dsa-elg.gpg"), {{{0xCF9B3F461CD5E913, 17}, {0x55E438ABF9F9912A, 16}}}},
      {"ProtectedCast5",
       ring("rsa-protected.gpg"),
       {{{0xCA2EBB1701220CF3, 1, 254, 3, 11, 8}, {0x57D443BE4E9FD833, 1, 254, 3, 11, 8}}}},
      {"ProtectedAes",
       ring("rsa-protected-aes.gpg"),
       {{{0xF2E4AE5B8F5729B9, 1, 254, 7, 11, 16}, {0x22B39F55812928DF, 1, 254, 7, 11, 16}}}},
      // GnuPG's stub: S2K type 101 "GNU" mode 1, no IV, no secret material.
      {"Stub",
       ring("stub.gpg"),
       {{{0x2C8C45FB61D2A346, 1, 255, 0, 6, 0, false}, {0x07483DA860BF1A98, 1}}}},
      {"SubkeyOnlyPublic", ring("public-subkey.gpg"), {{kRsa}}},
      {"SamePrimaryKeyIDLaterWins",
       ring("two-rings-same-id.gpg"),
       {{kRsa, {0x039E854E8E72E85E, 1}}}},
      {"SeveralRings",
       ring("many.gpg"),
       {{{0x7CE168AD58989000, 1}},
        {{0xCA2EBB1701220CF3, 1, 254, 3, 11, 8}, {0x57D443BE4E9FD833, 1, 254, 3, 11, 8}},
        {{0x2C8C45FB61D2A346, 1, 255, 0, 6, 0, false}, {0x07483DA860BF1A98, 1}},
        {{0xCF9B3F461CD5E913, 17}, {0x55E438ABF9F9912A, 16}},
        {kRsa, kRsaSub}}},
      {"CommentsAfterKeys",
       splice(splice(ring("rsa.gpg"), kAfterSubkey, kComment), kAfterKey, kComment + kComment),
       {{kRsa, kRsaSub}}},
      {"Armoured", ring("armoured.gpg"), {}, "invalid packet header"},
      {"PublicKeyAfterSecretKeys", ring("public-after-secret.gpg"), {}, "tag 6"},
      {"CutInPacket", ring("cut.gpg"), {}, "truncated"},
      {"UnsupportedAlgorithm",
       ring("unsupported.gpg"),
       {},
       "unknown public key algorithm 22 (EdDSA)"},
      {"UnsupportedAfterGoodRing",
       ring("rsa-then-unsupported.gpg"),
       {},
       "unknown public key algorithm 22 (EdDSA)"},
      {"CommentAtTopLevel", ring("rsa.gpg") + kComment, {}, "tag 61"},
      {"CommentAfterUserID", splice(ring("rsa.gpg"), kAfterUserID, kComment), {}, "tag 61"},
      {"MarkerFirst", test::marker() + ring("rsa.gpg"), {}, "tag 10"},
  };
}

class KeyRingLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(KeyRingLoadTest, Loads) {
  const LoadCase& c = GetParam();
  io::ByteArrayInputStream in(c.data);
  if (c.failure != nullptr) {
    try {
      PGPSecretKeyRingCollection collection(in);
      FAIL() << "loaded";
    } catch (const io::Exception& failure) {
      EXPECT_NE(failure.message().find(c.failure), std::string::npos) << failure.description();
    }
    // A failed load leaves no collection to compare.
    return;
  }
  const PGPSecretKeyRingCollection collection(in);
  // Nothing may be left over, or packets at the end of a file could be dropped without notice.
  EXPECT_EQ(in.remaining(), 0u);
  // Fatal, as are the key counts below, because the loops index both sides by the expected sizes.
  ASSERT_EQ(collection.getKeyRings().size(), c.rings.size());
  for (size_t r = 0; r < c.rings.size(); ++r) {
    const PGPSecretKeyRing& keyRing = *collection.getKeyRings()[r];
    const auto& keys = keyRing.getSecretKeys();
    ASSERT_EQ(keys.size(), c.rings[r].size()) << "ring " << r;
    EXPECT_EQ(keyRing.getPublicKeyID(), c.rings[r][0].keyID);
    for (size_t k = 0; k < keys.size(); ++k) {
      const Key& want = c.rings[r][k];
      const PGPSecretKey& key = keys[k];
      SCOPED_TRACE("ring " + std::to_string(r) + " key " + std::to_string(k));
      EXPECT_EQ(key.getKeyID(), want.keyID);
      // The first key of a ring is the primary key and those after it are subkeys.
      EXPECT_EQ(key.isSubkey, k != 0);
      EXPECT_EQ(key.algorithm, want.algorithm);
      EXPECT_EQ(key.s2kUsage, want.s2kUsage);
      EXPECT_EQ(key.symmetricAlgorithm, want.cipher);
      EXPECT_EQ(key.s2kSpecifier.size(), want.specifier);
      EXPECT_EQ(key.iv.size(), want.iv);
      EXPECT_EQ(!key.secretData.empty(), want.secret);
      // Compares addresses: the lookup must return the stored key itself, not another key with an
      // equal ID.
      EXPECT_EQ(keyRing.getSecretKey(want.keyID), &key);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyRingLoadTest, ::testing::ValuesIn(loadCases()),
                         test::CaseName());

TEST(KeyRingTest, PublicSubkeyIsNeverFound) {
  const Bytes data = ring("public-subkey.gpg");
  io::ByteArrayInputStream in(data);
  const PGPSecretKeyRingCollection collection(in);
  // The ring loads, but the lookup covers secret keys only; for this subkey it returns null and
  // does not throw.
  EXPECT_EQ(collection.getKeyRings().at(0)->getSecretKey(kRsaSub.keyID), nullptr);
}

TEST(KeyRingTest, StubSpecifierKeptAsStored) {
  const Bytes data = ring("stub.gpg");
  io::ByteArrayInputStream in(data);
  const PGPSecretKeyRingCollection collection(in);
  const PGPSecretKey& stub = collection.getKeyRings().at(0)->getSecretKey();
  // Six octets: type 101, hash 0, the letters GNU and mode 1. They are kept raw, so the stub can
  // still be recognised later.
  EXPECT_EQ(stub.s2kSpecifier, (Bytes{101, 0, 'G', 'N', 'U', 1}));
}

// Version 3 keys (which no tool here writes): the key ID is the low 64 bits of the modulus,
// and the old protection form (usage octet = cipher) carries an IV of the cipher's block.
TEST(KeyRingTest, VersionThreeKeys) {
  const test::RsaKey& rsa = test::rsaKey(1);
  PGPSecretKey plain = test::rsaSecretKey(rsa, 3, test::Protection::none());
  // Cipher 3 is CAST5. In the old form there is no specifier, so the usage octet itself names the
  // cipher.
  PGPSecretKey old = test::rsaSecretKey(rsa, 3, test::Protection::oldForm(3, "secret"));
  const Bytes data = test::secretKeyPacket(plain) + test::userID("v3") +
                     test::secretKeyPacket(old) + test::userID("v3 protected");
  io::ByteArrayInputStream in(data);
  const PGPSecretKeyRingCollection collection(in);
  // Same modulus, so the same key ID: the second ring takes the first one's place.
  ASSERT_EQ(collection.getKeyRings().size(), 1u);
  const PGPSecretKey& key = collection.getKeyRings()[0]->getSecretKey();
  uint64_t low = 0;
  // Builds the number from the last eight octets of the modulus, the most significant first, so n
  // must have at least eight.
  for (size_t i = rsa.n.size() - 8; i < rsa.n.size(); ++i) low = (low << 8) | rsa.n[i];
  EXPECT_EQ(key.getKeyID(), low);
  EXPECT_EQ(key.version, 3);
  // Usage and cipher are both 3 because they come from the same octet.
  EXPECT_EQ(key.s2kUsage, 3);
  EXPECT_EQ(key.symmetricAlgorithm, 3);
  EXPECT_TRUE(key.s2kSpecifier.empty());
  // The unprotected key came first in the data, so a match with the protected one also proves
  // which ring was kept.
  EXPECT_EQ(key.iv, old.iv);
  EXPECT_EQ(key.secretData, old.secretData);
}

}  // namespace
}  // namespace ornavel::pgp::openpgp
