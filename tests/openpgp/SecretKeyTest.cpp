/*
 * Checks that secret keys are unlocked with the right passphrase and refused otherwise. Keys are
 * generated in many combinations of version, protection, cipher and string-to-key method, then
 * unlocked through a decryptor built from the passphrase. Success is proved by decrypting a
 * message encrypted to the public half. Failures are compared by their exact message, and keys
 * that hold no secret material give a null result instead of an exception.
 */
#include "openpgp/PGPSecretKey.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "openpgp/BcPBESecretKeyDecryptorBuilder.h"
#include "openpgp/BcPGPDigestCalculatorProvider.h"
#include "openpgp/Crypto.h"
#include "openpgp/PGPException.h"
#include "openpgp/PGPPrivateKey.h"
#include "support/Bytes.h"
#include "support/packets/PacketBuilder.h"

namespace ornavel::pgp::openpgp {
namespace {

using test::Bytes;
using test::Protection;

// Has three outcomes the tests tell apart: a private key, null when the key has no secret part, or
// a PGPException. The passphrase goes in as raw octets with its length, without any conversion.
std::unique_ptr<PGPPrivateKey> extract(const PGPSecretKey& key, const std::string& passphrase) {
  const auto decryptor =
      BcPBESecretKeyDecryptorBuilder(BcPGPDigestCalculatorProvider())
          .build(reinterpret_cast<const uint8_t*>(passphrase.data()), passphrase.size());
  return key.extractPrivateKey(*decryptor);
}

// Turns a PGPException into its message so that it can be compared. Other exception types are not
// caught and fail the test, and a run without an exception gives a text that matches no expected
// message.
std::string failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const PGPException& e) {
    return e.message();
  }
  return "(no failure)";
}

SecureBytes secure(const Bytes& b) {
  return SecureBytes(b.begin(), b.end());
}

// The unlocked key decrypts what was encrypted to its public half.
void expectRsaWorks(const PGPPrivateKey& key, const test::RsaKey& rsa) {
  // ASSERT leaves only this helper on failure; it guards the dereference two lines below.
  ASSERT_NE(key.getDecryptionKey(), nullptr);
  const Bytes message = {1, 2, 3};
  const auto plain = key.getDecryptionKey()->decryptPkcs1(test::rsaEncrypt(rsa, message), "x");
  EXPECT_EQ(Bytes(plain.begin(), plain.end()), message);
  // The secret MPIs of an RSA key are stored in the order d, p, q, u, so index 0 is d and index 3
  // is u.
  ASSERT_EQ(key.getSecretMpis().size(), 4u);
  EXPECT_EQ(key.getSecretMpis()[0], secure(rsa.d));
  EXPECT_EQ(key.getSecretMpis()[3], secure(rsa.u));
}

struct Case {
  const char* name;
  uint8_t version;
  Protection protection;
};

TEST(SecretKeyTest, ProtectionForms) {
  // The last character is outside ASCII, so the passphrase reaches the key derivation with octets
  // above 0x7F.
  const std::string pass = "pass phrase ü";
  std::vector<Case> cases = {
      {"v4 unprotected", 4, Protection::none()},
      {"v3 unprotected", 3, Protection::none()},
      {"v4 old form CAST5", 4, Protection::oldForm(kCast5, pass)},
      {"v4 old form AES-256", 4, Protection::oldForm(kAes256, pass)},
      {"v3 old form CAST5", 3, Protection::oldForm(kCast5, pass)},
      {"v3 old form TripleDES", 3, Protection::oldForm(kTripleDes, pass)},
      {"v3 old form AES-128", 3, Protection::oldForm(kAes128, pass)},
      {"v3 checksum iterated", 3, Protection::checksum(kCast5, pass, test::s2kIterated(kSha1))},
  };
  // Each cipher is tried under the same protection, which covers the differing key and block
  // lengths.
  for (uint8_t cipher : std::vector<uint8_t>{kTripleDes, kCast5, kBlowfish, kDes, kAes128, kAes192,
                                             kAes256, kTwofish}) {
    cases.push_back({"v4 SHA-1 check, cipher", 4, Protection::sha1Check(cipher, pass)});
  }
  // Each hash is run through all three string-to-key methods. The ciphers differ too: AES-256
  // needs 32 key octets, more than MD5 (16) or SHA-1 (20) gives at once, so the derivation has to
  // produce further output.
  for (uint8_t hash :
       std::vector<uint8_t>{kMd5, kSha1, kRipemd160, kSha256, kSha384, kSha512, kSha224}) {
    cases.push_back(
        {"v4 checksum, simple S2K", 4, Protection::checksum(kAes128, pass, test::s2kSimple(hash))});
    cases.push_back(
        {"v4 checksum, salted S2K", 4, Protection::checksum(kCast5, pass, test::s2kSalted(hash))});
    cases.push_back(
        {"v4 SHA-1 check, iterated S2K", 4, Protection::sha1Check(kAes256, pass, hash)});
  }
  const auto& rsa = test::rsaKey(1);
  for (const auto& c : cases) {
    // Many cases share a name, so the trace adds the cipher and the specifier to tell them apart.
    SCOPED_TRACE(std::string(c.name) + " cipher " + std::to_string(c.protection.cipher) + " s2k " +
                 test::escape(test::view(c.protection.s2kSpecifier)));
    const PGPSecretKey key = test::rsaSecretKey(rsa, c.version, c.protection);
    const auto privateKey = extract(key, pass);
    ASSERT_NE(privateKey, nullptr);
    EXPECT_EQ(privateKey->getKeyID(), key.keyID);
    EXPECT_EQ(privateKey->getAlgorithm(), kRsaGeneral);
    expectRsaWorks(*privateKey, rsa);
    // Usage 0 means the secret MPIs are stored in the clear, so there is nothing a wrong
    // passphrase could spoil.
    if (c.protection.usage == 0) {
      EXPECT_NE(extract(key, "anything"), nullptr);  // taken as stored
    } else {
      // The message is the same for a plain checksum and for a SHA-1 check, and an empty
      // passphrase is handled like any other wrong one.
      EXPECT_EQ(failureOf([&] { extract(key, "wrong"); }), "secret key checksum mismatch");
      EXPECT_EQ(failureOf([&] { extract(key, ""); }), "secret key checksum mismatch");
    }
  }
}

TEST(SecretKeyTest, ElGamalKeys) {
  const auto& elg = test::elGamalKey(1);
  // Both ElGamal algorithm numbers must work, and the private key has to keep the number it was
  // stored with.
  for (uint8_t algorithm : std::vector<uint8_t>{kElGamalEncryptOnly, kElGamalGeneral}) {
    const PGPSecretKey key =
        test::elGamalSecretKey(elg, Protection::sha1Check(kCast5, "secret"), algorithm);
    const auto privateKey = extract(key, "secret");
    ASSERT_NE(privateKey, nullptr);
    EXPECT_EQ(privateKey->getAlgorithm(), algorithm);
    const Bytes message = {4, 5, 6};
    const auto plain =
        privateKey->getDecryptionKey()->decryptPkcs1(test::elGamalEncrypt(elg, message), "x");
    EXPECT_EQ(Bytes(plain.begin(), plain.end()), message);
    // Differs from the right passphrase only in the case of one letter.
    EXPECT_EQ(failureOf([&] { extract(key, "Secret"); }), "secret key checksum mismatch");
  }
}

TEST(SecretKeyTest, KeysWithoutSecretMaterialYieldNone) {
  PGPSecretKey key = test::rsaSecretKey(test::rsaKey(1), 4, Protection::none());
  // GnuPG's stubs: S2K type 101 "GNU", mode 1 (no secret part) and mode 2 (on a card).
  key.s2kUsage = 255;
  key.symmetricAlgorithm = 0;
  key.s2kSpecifier = {101, 0, 'G', 'N', 'U', 1};
  key.secretData.clear();
  EXPECT_EQ(extract(key, ""), nullptr);
  key.s2kSpecifier = {101, 0, 'G', 'N', 'U', 2, 4, 1, 2, 3, 4};
  // The secret data is not empty here, so the result must come from the specifier and not from
  // missing data.
  key.secretData = {0, 1, 2};
  EXPECT_EQ(extract(key, "x"), nullptr);
  // Usage 0 with no data at all also counts as having no secret part, not as malformed material.
  PGPSecretKey bare = test::rsaSecretKey(test::rsaKey(1), 4, Protection::none());
  bare.secretData.clear();
  EXPECT_EQ(extract(bare, ""), nullptr);
}

TEST(SecretKeyTest, UnsupportedAndMalformedKeys) {
  const auto& rsa = test::rsaKey(1);
  struct Failing {
    const char* name;
    std::function<void(PGPSecretKey&)> change;
    const char* failure;
  };
  // Each entry breaks one field of a valid key. The two IDEA cases differ in where the cipher is
  // named: in the old form the usage octet is itself the cipher number, so usage 1 means cipher 1.
  // In the last case 10 octets cannot hold a 20-octet SHA-1 hash, and this is reported just like a
  // wrong passphrase.
  const Failing cases[] = {
      {"ECDH", [](PGPSecretKey& k) { k.algorithm = kEcdh; },
       "unsupported public key algorithm for a private key: 18"},
      {"ECDSA", [](PGPSecretKey& k) { k.algorithm = kEcdsa; },
       "unsupported public key algorithm for a private key: 19"},
      {"EdDSA", [](PGPSecretKey& k) { k.algorithm = 22; },
       "unsupported public key algorithm for a private key: 22"},
      {"S2K type 2", [](PGPSecretKey& k) { k.s2kSpecifier[0] = 2; },
       "unsupported string-to-key type 2"},
      {"S2K hash 4", [](PGPSecretKey& k) { k.s2kSpecifier[1] = 4; },
       "unsupported string-to-key hash algorithm 4"},
      {"S2K cut short", [](PGPSecretKey& k) { k.s2kSpecifier.resize(9); },
       "string-to-key specifier too short"},
      {"cipher IDEA", [](PGPSecretKey& k) { k.symmetricAlgorithm = 1; },
       "unsupported secret key cipher 1"},
      {"old form IDEA", [](PGPSecretKey& k) { k.s2kUsage = 1; }, "unsupported secret key cipher 1"},
      {"IV too short", [](PGPSecretKey& k) { k.iv.pop_back(); },
       "malformed secret key: IV length does not fit the cipher"},
      {"no hash room", [](PGPSecretKey& k) { k.secretData.resize(10); },
       "secret key checksum mismatch"},
  };
  for (const auto& c : cases) {
    // A fresh key for each case, unlocked with its right passphrase, so the one change is the sole
    // cause of the failure.
    PGPSecretKey key = test::rsaSecretKey(rsa, 4, Protection::sha1Check(kAes128, "p"));
    c.change(key);
    EXPECT_EQ(failureOf([&] { extract(key, "p"); }), c.failure) << c.name;
  }
  // Unprotected material cut inside an MPI, and a version 3 key with a SHA-1 check.
  PGPSecretKey cut = test::rsaSecretKey(rsa, 4, Protection::none());
  cut.secretData.resize(100);
  EXPECT_EQ(failureOf([&] { extract(cut, ""); }), "malformed secret key material");
  PGPSecretKey v3 =
      test::rsaSecretKey(rsa, 3, Protection::checksum(kCast5, "p", test::s2kSimple(2)));
  v3.s2kUsage = 254;
  EXPECT_EQ(failureOf([&] { extract(v3, "p"); }),
            "unsupported protection of a version 3 secret key");
  PGPSecretKey v3cut = test::rsaSecretKey(rsa, 3, Protection::oldForm(kCast5, "p"));
  // In a version 3 key the MPI bit counts are not encrypted. The missing octet therefore shows as
  // broken structure, not as a checksum mismatch.
  v3cut.secretData.resize(v3cut.secretData.size() - 1);
  EXPECT_EQ(failureOf([&] { extract(v3cut, "p"); }), "malformed secret key material");
  // Secret MPIs that do not belong to the public key.
  PGPSecretKey mixed = test::rsaSecretKey(rsa, 4, Protection::none());
  // Only the public modulus is exchanged. The secret data still parses and its checksum still
  // fits, so the failure has to come from comparing the two halves.
  mixed.publicMpis[0] = test::rsaKey(2).n;
  EXPECT_EQ(failureOf([&] { extract(mixed, ""); }), "invalid RSA secret key");
}

}  // namespace
}  // namespace ornavel::pgp::openpgp
