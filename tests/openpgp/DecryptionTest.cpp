// Real keys and messages from GnuPG 1.4 and 2.2 (tests/data/crypto/make.sh) through the key
// ring, the object factory, session-key and CFB decryption and the code check.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/ByteArrayInputStream.h"
#include "openpgp/BcPBESecretKeyDecryptorBuilder.h"
#include "openpgp/BcPGPDigestCalculatorProvider.h"
#include "openpgp/BcPublicKeyDataDecryptorFactory.h"
#include "openpgp/PGPEncryptedData.h"
#include "openpgp/PGPException.h"
#include "openpgp/PGPLiteralData.h"
#include "openpgp/PGPObjectFactory.h"
#include "openpgp/PGPPrivateKey.h"
#include "openpgp/PGPSecretKeyRingCollection.h"
#include "support/Bytes.h"

namespace ornavel::pgp::openpgp {
namespace {

// The text all the fixture messages hold. It ends in a newline, and results are compared whole, so
// a lost or added last octet fails.
const char kPlain[] = "crypto fixture\n";

// Callers dereference the result inside the expression that unlocks the key. The temporary then
// lives until that call returns, and nothing may keep a reference to it afterwards.
std::unique_ptr<PBESecretKeyDecryptor> decryptor(const std::string& passphrase) {
  return BcPBESecretKeyDecryptorBuilder(BcPGPDigestCalculatorProvider())
      .build(reinterpret_cast<const uint8_t*>(passphrase.data()), passphrase.size());
}

// Each key file is parsed once per run and kept. The collection sits behind a pointer in a static
// map, so references and the key pointers from findKey stay valid when another file is added. If
// parsing throws, the slot stays empty and the next call tries again.
const PGPSecretKeyRingCollection& rings(const std::string& file) {
  static std::map<std::string, std::unique_ptr<PGPSecretKeyRingCollection>> cache;
  auto& slot = cache[file];
  if (!slot) {
    const auto bytes = test::readFixture("crypto/" + file);
    io::ByteArrayInputStream in(bytes);
    slot = std::make_unique<PGPSecretKeyRingCollection>(in);
  }
  return *slot;
}

// Searches the files in the order given and stops at the first match. The key still belongs to the
// cached collection, so callers must not delete it.
const PGPSecretKey* findKey(uint64_t keyID) {
  for (const char* file : {"keys-gpg1.gpg", "keys-gpg2.gpg"}) {
    for (const auto& ring : rings(file).getKeyRings()) {
      if (const PGPSecretKey* key = ring->getSecretKey(keyID)) {
        return key;
      }
    }
  }
  return nullptr;
}

// Opens the message's first entry with its named key and returns the literal data; `finish`
// ends the encrypted data (code check included).
std::string decrypt(const std::vector<uint8_t>& message, const std::string& passphrase = "secret") {
  io::ByteArrayInputStream in(message);
  PGPObjectFactory factory(in);
  auto object = factory.nextObject();
  auto* list = dynamic_cast<PGPEncryptedDataList*>(object.get());
  if (list == nullptr || list->size() == 0) {
    // Trouble with the fixtures is a runtime_error on purpose: outcome() turns just PGPException
    // into text, so this one escapes and cannot pass for an expected refusal.
    throw std::runtime_error("no encrypted data list");
  }
  auto& entry = dynamic_cast<PGPPublicKeyEncryptedData&>(list->get(0));
  const PGPSecretKey* secret = findKey(entry.getKeyID());
  if (secret == nullptr) {
    throw std::runtime_error("key not in the fixtures");
  }
  const auto privateKey = secret->extractPrivateKey(*decryptor(passphrase));
  // The objects read through one another: inner from stream, and stream from the factory over the
  // message. They are declared in that order so that the readers go first at the end of the
  // function.
  auto stream = entry.getDataStream(BcPublicKeyDataDecryptorFactory(privateKey.get()));
  PGPObjectFactory inner(*stream);
  auto literalObject = inner.nextObject();
  auto* literal = dynamic_cast<PGPLiteralData*>(literalObject.get());
  if (literal == nullptr) {
    throw std::runtime_error("no literal data");
  }
  std::vector<uint8_t> out;
  // The body must be read before the next object is asked for, since asking on passes over what is
  // unread.
  io::readAll(literal->getInputStream(), out);
  // Reads the remaining decrypted packets, so that the data is used up when finish() checks the
  // code.
  while (inner.nextObject()) {
  }
  stream->finish();
  return std::string(out.begin(), out.end());
}

// Turns a refusal into text, so one table can hold both good results and expected failures.
std::string outcome(const std::function<std::string()>& action) {
  try {
    return action();
  } catch (const PGPException& e) {
    return "PGPException: " + e.message();
  }
}

TEST(DecryptionTest, GnuPGMessages) {
  const std::string aesOnly =
      "PGPException: integrity protection required for data encrypted "
      "with symmetric algorithm ";
  // The refused cases are AES and Twofish without a code, and the number at the end is the
  // cipher's OpenPGP id. Triple DES, CAST5 and Blowfish, with their 8-octet blocks, still open
  // without one.
  const std::pair<const char*, std::string> cases[] = {
      {"msg-3des-mdc.gpg", kPlain},       {"msg-3des-nomdc.gpg", kPlain},
      {"msg-cast5-mdc.gpg", kPlain},      {"msg-cast5-nomdc.gpg", kPlain},
      {"msg-blowfish-mdc.gpg", kPlain},   {"msg-blowfish-nomdc.gpg", kPlain},
      {"msg-aes-mdc.gpg", kPlain},        {"msg-aes-nomdc.gpg", aesOnly + "7"},
      {"msg-aes192-mdc.gpg", kPlain},     {"msg-aes192-nomdc.gpg", aesOnly + "8"},
      {"msg-aes256-mdc.gpg", kPlain},     {"msg-aes256-nomdc.gpg", aesOnly + "9"},
      {"msg-twofish-mdc.gpg", kPlain},    {"msg-twofish-nomdc.gpg", aesOnly + "10"},
      {"msg-elg-aes256-mdc.gpg", kPlain}, {"msg-elg-cast5-nomdc.gpg", kPlain},
      {"msg-gpg2.gpg", kPlain},           {"msg-to-aes256.gpg", kPlain},
      {"msg-to-3des.gpg", kPlain},        {"msg-to-twofish.gpg", kPlain},
      {"msg-to-blowfish.gpg", kPlain},    {"msg-to-aes192.gpg", kPlain},
      {"msg-to-cast5.gpg", kPlain},
  };
  for (const auto& [file, expected] : cases) {
    EXPECT_EQ(outcome([&] { return decrypt(test::readFixture(std::string("crypto/") + file)); }),
              expected)
        << file;
  }
}

TEST(DecryptionTest, WrongPassPhraseFailsOnEveryKey) {
  for (const char* file : {"keys-gpg1.gpg", "keys-gpg2.gpg"}) {
    size_t keys = 0;
    for (const auto& ring : rings(file).getKeyRings()) {
      for (const auto& key : ring->getSecretKeys()) {
        EXPECT_EQ(outcome([&] {
                    // Differs from the right pass phrase in the case of one letter.
                    key.extractPrivateKey(*decryptor("Secret"));
                    return std::string("unlocked");
                  }),
                  "PGPException: secret key checksum mismatch")
            << file << " " << std::hex << key.getKeyID();
        // The same key object opens right after the failed try, so a wrong pass phrase must leave
        // the stored key unchanged.
        EXPECT_NE(key.extractPrivateKey(*decryptor("secret")), nullptr);
        ++keys;
      }
    }
    // The checks above sit inside loops; without this an empty collection would pass.
    EXPECT_GE(keys, 2u) << file;
  }
}

TEST(DecryptionTest, AlteredIntegrityProtectedDataFailsTheCheck) {
  // A flipped bit in the literal text (uncompressed; the code is the last 22 octets).
  for (size_t back : {23u, 30u, 40u}) {
    auto message = test::readFixture("crypto/msg-cast5-mdc.gpg");
    message[message.size() - back] ^= 0x04;
    const std::string result = outcome([&] { return decrypt(message); });
    // Just the prefix is compared, as the damage may show in more than one way. Returned text
    // without the prefix means that altered data was accepted.
    EXPECT_EQ(result.rfind("PGPException: ", 0), 0u) << back << ": " << test::escape(result);
  }
}

}  // namespace
}  // namespace ornavel::pgp::openpgp
