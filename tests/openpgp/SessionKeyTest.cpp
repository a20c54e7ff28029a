/*
 * Checks the way from a public-key encrypted session key to the decrypted data. Each test builds
 * an entry from an algorithm number, the encrypted session key and a data packet, and opens it
 * with a decryptor factory around a test private key. Tag 18 packets carry integrity protection
 * and tag 9 packets do not, which decides the ciphers accepted. Failures are compared by exact
 * message: problems with the recovered session key share one text, while those visible without it
 * have their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "io/ByteArrayInputStream.h"
#include "openpgp/BcPBESecretKeyDecryptorBuilder.h"
#include "openpgp/BcPGPDigestCalculatorProvider.h"
#include "openpgp/BcPublicKeyDataDecryptorFactory.h"
#include "openpgp/PGPEncryptedData.h"
#include "openpgp/PGPException.h"
#include "openpgp/PGPPrivateKey.h"
#include "support/Bytes.h"
#include "support/packets/PacketBuilder.h"

namespace ornavel::pgp::openpgp {
namespace {

using test::Bytes;
using test::operator+;

// One text for bad padding, checksum, key length or cipher, so that a caller cannot learn from the
// message which check failed.
const char kUniform[] = "session key decryption failed";

// The keys passed in are unprotected, so an empty passphrase given as a null pointer with length 0
// is enough.
std::unique_ptr<PGPPrivateKey> unlock(const PGPSecretKey& key) {
  const auto decryptor =
      BcPBESecretKeyDecryptorBuilder(BcPGPDigestCalculatorProvider()).build(nullptr, 0);
  return key.extractPrivateKey(*decryptor);
}

// Built on first use and kept until the program ends, so the returned reference and pointers taken
// from it stay valid in every test.
const PGPPrivateKey& rsaPrivate() {
  static const auto key = unlock(test::rsaSecretKey(test::rsaKey(1), 4, test::Protection::none()));
  return *key;
}
const PGPPrivateKey& elGamalPrivate() {
  static const auto key =
      unlock(test::elGamalSecretKey(test::elGamalKey(1), test::Protection::none()));
  return *key;
}

// An entry over a data packet of the given tag and body.
std::unique_ptr<PGPPublicKeyEncryptedData> entry(uint8_t algorithm, std::vector<Bytes> mpis,
                                                 uint8_t tag, const Bytes& body) {
  // The entry shares ownership of the data packet, whose body is a stream. Tests therefore make a
  // new entry for each opening.
  auto packet = std::make_shared<EncryptedDataPacket>();
  packet->tag = tag;
  packet->body = std::make_unique<io::SharedByteInputStream>(
      io::ByteRange(io::shareBytes(body)));
  auto e = std::make_unique<PGPPublicKeyEncryptedData>(packet);
  e->algorithm = algorithm;
  // A fixed value not derived from the private keys. The entries open all the same, so opening
  // does not depend on a matching key ID.
  e->keyID = 0x1122334455667788;
  e->encryptedSessionKey = std::move(mpis);
  return e;
}

Bytes readAll(io::InputStream& in) {
  std::vector<uint8_t> out;
  io::readAll(in, out);
  return out;
}

// Other exception types pass through and fail the test, so a wrong kind of exception cannot be
// taken for an expected message.
std::string failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const PGPException& e) {
    return e.message();
  }
  return "(no failure)";
}

TEST(SessionKeyTest, RsaAndElGamalEntriesOpenTheData) {
  const Bytes plain = test::literal("hello");
  for (uint8_t symmetric : std::vector<uint8_t>{kAes128, kAes192, kAes256, kTwofish, kCast5,
                                                kTripleDes, kBlowfish, kDes}) {
    const auto session = test::SessionKey::make(symmetric, 5);
    const Bytes body = test::seipdBody(session, plain);
    // 1 and 2 are the RSA numbers that allow encryption; 16 and 20 below are the ElGamal ones. The
    // entry's number is varied while the key stays the same.
    for (uint8_t algorithm : std::vector<uint8_t>{1, 2}) {
      auto e = entry(algorithm, test::rsaEncrypt(test::rsaKey(1), session.sessionData()), 18, body);
      // The factory is a temporary that is gone after this statement, while the stream is read
      // later. The stream must therefore not refer back to the factory.
      auto stream = e->getDataStream(BcPublicKeyDataDecryptorFactory(rsaPrivate()));
      EXPECT_EQ(readAll(*stream), plain) << int(symmetric);
      // Called once the data has been read to the end; an exception from it would fail the test as
      // well.
      stream->finish();
    }
    for (uint8_t algorithm : std::vector<uint8_t>{16, 20}) {
      auto e = entry(algorithm, test::elGamalEncrypt(test::elGamalKey(1), session.sessionData()),
                     18, body);
      auto stream = e->getDataStream(BcPublicKeyDataDecryptorFactory(elGamalPrivate()));
      EXPECT_EQ(readAll(*stream), plain) << int(symmetric);
      stream->finish();
    }
  }
}

// Every failure that depends on the decrypted session key looks the same.
TEST(SessionKeyTest, EverySessionKeyFailureGivesOneMessage) {
  const auto aes = test::SessionKey::make(kAes128);
  const Bytes body = test::seipdBody(aes, test::literal("x"));
  const auto& key = test::rsaKey(1);
  Bytes badChecksum = aes.sessionData();
  // The session data is the cipher number, the key and a two-octet checksum. Flipping the lowest
  // bit puts the stored sum off by one and leaves the key intact.
  badChecksum.back() ^= 1;
  Bytes shortKey = aes.sessionData();
  shortKey.erase(shortKey.begin() + 1);  // 15 key octets (checksum then no longer fits either)
  // Filled in directly, not through make(), to pair a cipher with a key that does not belong to
  // it: AES-128 takes 16 octets, not 15 or 17.
  test::SessionKey fifteen{kAes128, Bytes(15, 3)};
  test::SessionKey seventeen{kAes128, Bytes(17, 3)};
  test::SessionKey unknown{99, Bytes(16, 3)};
  test::SessionKey idea{1, Bytes(16, 3)};
  // Cipher number 0 stands for unencrypted data. It is refused here under tag 18 but accepted
  // under tag 9 in a later test.
  test::SessionKey plaintext{0, Bytes(16, 3)};
  struct Case {
    const char* name;
    std::unique_ptr<PGPPublicKeyEncryptedData> entry;
    // Not owned: points to one of the static keys or to `dsa`, which is declared before the array
    // and so outlives it.
    const PGPPrivateKey* key;
  };
  // Has neither a decryption key nor secret MPIs, so it cannot open anything.
  const PGPPrivateKey dsa(1, kDsa, nullptr, {});
  // The cases fail at different stages: in the MPIs themselves, in the padding, in the session
  // data, or because key and entry are of different kinds. Session data of two octets is too short
  // even for a cipher number and its checksum.
  Case cases[] = {
      {"checksum", entry(1, test::rsaEncrypt(key, badChecksum), 18, body), &rsaPrivate()},
      {"short key", entry(1, test::rsaEncrypt(key, shortKey), 18, body), &rsaPrivate()},
      {"key of 15", entry(1, test::rsaEncrypt(key, fifteen.sessionData()), 18, body),
       &rsaPrivate()},
      {"key of 17", entry(1, test::rsaEncrypt(key, seventeen.sessionData()), 18, body),
       &rsaPrivate()},
      {"unknown cipher", entry(1, test::rsaEncrypt(key, unknown.sessionData()), 18, body),
       &rsaPrivate()},
      {"IDEA", entry(1, test::rsaEncrypt(key, idea.sessionData()), 18, body), &rsaPrivate()},
      {"cipher 0 under tag 18", entry(1, test::rsaEncrypt(key, plaintext.sessionData()), 18, body),
       &rsaPrivate()},
      {"two octets", entry(1, test::rsaEncrypt(key, Bytes{7, 0}), 18, body), &rsaPrivate()},
      {"empty", entry(1, test::rsaEncrypt(key, Bytes{}), 18, body), &rsaPrivate()},
      {"padding", entry(1, {Bytes(127, 0x33)}, 18, body), &rsaPrivate()},
      {"value not below n", entry(1, {Bytes(129, 0xFF)}, 18, body), &rsaPrivate()},
      {"no MPI", entry(1, {}, 18, body), &rsaPrivate()},
      {"another RSA key", entry(1, test::rsaEncrypt(test::rsaKey(2), aes.sessionData()), 18, body),
       &rsaPrivate()},
      {"ElGamal key, RSA entry", entry(1, test::rsaEncrypt(key, aes.sessionData()), 18, body),
       &elGamalPrivate()},
      {"RSA key, ElGamal entry",
       entry(16, test::elGamalEncrypt(test::elGamalKey(1), aes.sessionData()), 18, body),
       &rsaPrivate()},
      {"DSA key", entry(1, test::rsaEncrypt(key, aes.sessionData()), 18, body), &dsa},
      {"ElGamal, one MPI", entry(16, {Bytes{5}}, 18, body), &elGamalPrivate()},
      {"ElGamal, padding", entry(16, {Bytes{5}, Bytes{6}}, 18, body), &elGamalPrivate()},
  };
  for (auto& c : cases) {
    // The exception has to come from getDataStream itself, before the caller has a stream to read
    // from.
    EXPECT_EQ(failureOf([&] { c.entry->getDataStream(BcPublicKeyDataDecryptorFactory(*c.key)); }),
              kUniform)
        << c.name;
  }
}

TEST(SessionKeyTest, PlaintextAlgorithmUnderTag9PassesTheContents) {
  const Bytes contents = test::literal("stored as it stands");
  test::SessionKey plaintext{0, Bytes(16, 3)};
  // The body is the bare literal packet without the random prefix that encrypted data starts with,
  // and it must come out unchanged. The 16 key octets are of no use to it.
  auto e = entry(1, test::rsaEncrypt(test::rsaKey(1), plaintext.sessionData()), 9, contents);
  auto stream = e->getDataStream(BcPublicKeyDataDecryptorFactory(rsaPrivate()));
  EXPECT_EQ(readAll(*stream), contents);
  stream->finish();
}

TEST(SessionKeyTest, Tag9OnlyUnderSixtyFourBitCiphers) {
  const Bytes plain = test::literal("old mail");
  // These four ciphers have blocks of 8 octets and may still be read without integrity protection.
  // The four in the second loop have blocks of 16 octets and are refused, with the cipher number
  // in the message.
  for (uint8_t symmetric : std::vector<uint8_t>{kTripleDes, kCast5, kBlowfish, kDes}) {
    const auto session = test::SessionKey::make(symmetric);
    auto e = entry(1, test::rsaEncrypt(test::rsaKey(1), session.sessionData()), 9,
                   test::sedBody(session, plain));
    auto stream = e->getDataStream(BcPublicKeyDataDecryptorFactory(rsaPrivate()));
    EXPECT_EQ(readAll(*stream), plain) << int(symmetric);
  }
  for (uint8_t symmetric : std::vector<uint8_t>{kAes128, kAes192, kAes256, kTwofish}) {
    const auto session = test::SessionKey::make(symmetric);
    auto e = entry(1, test::rsaEncrypt(test::rsaKey(1), session.sessionData()), 9,
                   test::sedBody(session, plain));
    EXPECT_EQ(failureOf([&] { e->getDataStream(BcPublicKeyDataDecryptorFactory(rsaPrivate())); }),
              "integrity protection required for data encrypted with symmetric algorithm " +
                  std::to_string(symmetric));
  }
}

TEST(SessionKeyTest, FailuresBeforeTheSessionKey) {
  const auto aes = test::SessionKey::make(kAes128);
  const Bytes body = test::seipdBody(aes, test::literal("x"));
  // The session key is correctly encrypted with RSA in each round and only the number in the entry
  // is wrong. That number can be read without the private key, so the message may name it.
  for (uint8_t algorithm : std::vector<uint8_t>{3, 17, 18, 19, 22, 0}) {
    auto e = entry(algorithm, test::rsaEncrypt(test::rsaKey(1), aes.sessionData()), 18, body);
    EXPECT_EQ(failureOf([&] { e->getDataStream(BcPublicKeyDataDecryptorFactory(rsaPrivate())); }),
              "unsupported public key algorithm for a session key: " + std::to_string(algorithm));
  }
  auto e = entry(1, test::rsaEncrypt(test::rsaKey(1), aes.sessionData()), 18, body);
  EXPECT_EQ(failureOf([&] { e->getDataStream(BcPublicKeyDataDecryptorFactory(nullptr)); }),
            "no secret key material to decrypt the session key");
}

TEST(SessionKeyTest, DataShorterThanThePrefix) {
  const auto aes = test::SessionKey::make(kAes128);
  const Bytes body = test::seipdBody(aes, {});
  // Of the 30 octets one is the version, which leaves 29 encrypted ones. The prefix for AES takes
  // 16 + 2 = 18 and the modification detection packet at the end 22, so at least 40 are needed.
  // The session key itself is good, hence a message other than kUniform.
  auto e = entry(1, test::rsaEncrypt(test::rsaKey(1), aes.sessionData()), 18,
                 Bytes(body.begin(), body.begin() + 30));
  EXPECT_EQ(failureOf([&] { e->getDataStream(BcPublicKeyDataDecryptorFactory(rsaPrivate())); }),
            "encrypted data too short");
}

}  // namespace
}  // namespace ornavel::pgp::openpgp
