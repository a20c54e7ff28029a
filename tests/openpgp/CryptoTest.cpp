/*
 * Checks the cryptographic primitives against published test vectors, against values the tests
 * work out themselves, and against messages encrypted by the support code. Hashes and block
 * ciphers are picked by their numeric OpenPGP id, and ids outside the supported set must be
 * refused with PGPException. The string-to-key tests rebuild the expected input by hand and hash
 * it with sha1, so they lean on the hash tests being right. The public-key tests encrypt with
 * generated keys, decrypt through DecryptionKey, and then feed in damaged key parts and values.
 * The tests share no state, so they can run in any order.
 */
#include "openpgp/Crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "openpgp/PGPException.h"
#include "support/Bytes.h"
#include "support/packets/PacketBuilder.h"

namespace ornavel::pgp::openpgp {
namespace {

using test::Bytes;

// Two digits per octet, high half first: 0xa9 gives 10 and then 9, so "a9". No octets give an
// empty string.
std::string hex(const uint8_t* data, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}
// Takes a whole container that has data() and size() over octets, so digests, keys and blocks can
// be compared with a text constant, and a mismatch prints readably.
template <typename C>
std::string hex(const C& c) {
  return hex(c.data(), c.size());
}

TEST(CryptoTest, Sha1OfKnownText) {
  const std::string abc = "abc";
  EXPECT_EQ(hex(sha1(reinterpret_cast<const uint8_t*>(abc.data()), abc.size())),
            "a9993e364706816aba3e25717850c26c9cd0d89d");
}

struct HashCase {
  uint8_t id;
  const char* digestOfAbc;
};

TEST(CryptoTest, HashesByOpenPgpId) {
  const HashCase cases[] = {
      {kMd5, "900150983cd24fb0d6963f7d28e17f72"},
      {kSha1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {kRipemd160, "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
      {kSha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {kSha224, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
      {kSha384,
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca1"
       "34c825a7"},
      {kSha512,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23"
       "a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
  };
  // The text "abc" goes in as "a" and then "bc", so an implementation that hashed just the latest
  // piece would give another digest.
  for (const auto& c : cases) {
    Hash hash(c.id);
    // Two updates, to see the running state.
    hash.update(reinterpret_cast<const uint8_t*>("a"), 1);
    hash.update(reinterpret_cast<const uint8_t*>("bc"), 2);
    const auto digest = hash.final();
    EXPECT_EQ(hex(digest), c.digestOfAbc) << int(c.id);
    // The length announced by the object must match what final() really returned, since callers
    // may size buffers by it.
    EXPECT_EQ(digest.size(), hash.outputLength());
  }
  // These ids lie below, between and above the supported ones. isSupported must answer without
  // throwing, while the constructor must throw.
  for (const uint8_t id : std::vector<uint8_t>{0, 4, 5, 6, 7, 12, 255}) {
    EXPECT_FALSE(Hash::isSupported(id)) << int(id);
    EXPECT_THROW(Hash{id}, PGPException) << int(id);
  }
}

TEST(CryptoTest, BlockCiphersByOpenPgpId) {
  struct Case {
    uint8_t id;
    size_t keyLength;
    size_t blockSize;
  };
  const Case cases[] = {{kTripleDes, 24, 8}, {kCast5, 16, 8},   {kBlowfish, 16, 8},
                        {kDes, 8, 8},        {kAes128, 16, 16}, {kAes192, 24, 16},
                        {kAes256, 32, 16},   {kTwofish, 32, 16}};
  for (const auto& c : cases) {
    EXPECT_EQ(BlockCipher::keyLengthOf(c.id), c.keyLength) << int(c.id);
    EXPECT_EQ(BlockCipher::blockSizeOf(c.id), c.blockSize) << int(c.id);
    const Bytes key(c.keyLength, 0x42);
    BlockCipher cipher(c.id, key.data(), key.size());
    EXPECT_EQ(cipher.blockSize(), c.blockSize);
    // Many blocks in one call give what one block at a time gives.
    Bytes data(c.blockSize * 5);
    for (size_t i = 0; i < data.size(); ++i) {
      // 13 is odd and there are at most 80 octets, so no two octets of the data are equal, even
      // after the cut to 8 bits (79 * 13 = 1027 becomes 3). The five blocks therefore differ, and
      // a swapped or repeated block would show.
      data[i] = static_cast<uint8_t>(i * 13);
    }
    // This copy is encrypted in place, with input and output at the same address, while the bulk
    // call below writes to a separate buffer. The comparison thus covers both ways of calling.
    Bytes one = data;
    for (size_t b = 0; b < 5; ++b) {
      cipher.encryptBlocks(one.data() + b * c.blockSize, one.data() + b * c.blockSize, 1);
    }
    Bytes bulk(data.size());
    cipher.encryptBlocks(data.data(), bulk.data(), 5);
    EXPECT_EQ(bulk, one);
    // Without this, a cipher that merely copied its input would pass the comparison above.
    EXPECT_NE(bulk, data);
    // One octet short, for example 23 for Triple DES: the constructor must check the length and
    // not read past the end of the key.
    const Bytes shortKey(c.keyLength - 1, 0);
    EXPECT_THROW(BlockCipher(c.id, shortKey.data(), shortKey.size()), PGPException);
  }
  // IDEA (1), SAFER (5), Camellia (11-13) and unknown ids are not ours.
  for (const uint8_t id : std::vector<uint8_t>{0, 1, 5, 11, 12, 13, 100, 255}) {
    const Bytes key(16, 0);
    EXPECT_FALSE(BlockCipher::isSupported(id)) << int(id);
    // For an unknown id the length query answers 0 and does not throw, so callers have to test for
    // 0 before they size a key by it.
    EXPECT_EQ(BlockCipher::keyLengthOf(id), 0u);
    EXPECT_THROW(BlockCipher(id, key.data(), key.size()), PGPException) << int(id);
  }
}

TEST(CryptoTest, Aes128KnownBlock) {
  // FIPS 197 C.1.
  Bytes key(16);
  Bytes block(16);
  // Gives the key 00 01 .. 0f and the block 00 11 .. ff; the last octet is 15 * 0x11 = 255, so
  // nothing is lost in the cast.
  for (uint8_t i = 0; i < 16; ++i) {
    key[i] = i;
    block[i] = static_cast<uint8_t>(i * 0x11);
  }
  BlockCipher cipher(kAes128, key.data(), key.size());
  cipher.encryptBlocks(block.data(), block.data(), 1);
  EXPECT_EQ(hex(block), "69c4e0d86a7b0430d8cdb78070b4c55a");
}

// The arguments of stringToKey are the hash id, the salt and its length, the octet count, the pass
// phrase and its length, and the wanted key length. No salt and a count of 0 select the simple
// form.
TEST(CryptoTest, StringToKeyForms) {
  const std::string pass = "abc";
  const auto* p = reinterpret_cast<const uint8_t*>(pass.data());
  // Simple: the hash of the pass phrase; a longer key continues with a zero-preloaded hash.
  EXPECT_EQ(hex(stringToKey(kMd5, nullptr, 0, 0, p, 3, 16)), "900150983cd24fb0d6963f7d28e17f72");
  // SHA-1 gives 20 octets and 24 are asked for. The first 40 hex digits are the plain hash, and
  // the last 8 are the first 4 octets of a second hash that has one zero octet in front.
  const auto longKey = stringToKey(kSha1, nullptr, 0, 0, p, 3, 24);
  EXPECT_EQ(hex(longKey).substr(0, 40), "a9993e364706816aba3e25717850c26c9cd0d89d");
  const uint8_t zeroAbc[] = {0, 'a', 'b', 'c'};
  EXPECT_EQ(hex(longKey).substr(40), hex(sha1(zeroAbc, 4)).substr(0, 8));
  // Salted: hash of salt and pass phrase; iterated below the salted length hashes it once.
  const uint8_t salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t saltAbc[] = {1, 2, 3, 4, 5, 6, 7, 8, 'a', 'b', 'c'};
  EXPECT_EQ(hex(stringToKey(kSha1, salt, 8, 0, p, 3, 20)), hex(sha1(saltAbc, 11)));
  // A count of 5 is less than the 11 octets of salt and pass phrase. These are still hashed in
  // full, so the result equals the one for a count of 0.
  EXPECT_EQ(hex(stringToKey(kSha1, salt, 8, 5, p, 3, 20)), hex(sha1(saltAbc, 11)));
  // Iterated: salt and pass phrase repeated up to the count.
  Bytes repeated;
  // 5958 rounds of 11 octets make 65538; the resize then drops the last two, so the hashed data
  // ends in the middle of a repetition, after an 'a'. The count is one of octets, not of rounds.
  while (repeated.size() < 65536) {
    repeated.insert(repeated.end(), saltAbc, saltAbc + 11);
  }
  repeated.resize(65536);
  // The coded octet holds a 4-bit fraction and a 4-bit exponent: (16 + low half) << (high half +
  // 6). 96 is 0x60, so 16 << 12 = 65536; 255 gives 31 << 21 = 65011712, the largest count.
  EXPECT_EQ(decodeS2kCount(96), 65536u);
  EXPECT_EQ(decodeS2kCount(255), 65011712u);
  EXPECT_EQ(hex(stringToKey(kSha1, salt, 8, 65536, p, 3, 20)),
            hex(sha1(repeated.data(), repeated.size())));
  EXPECT_THROW(stringToKey(4, salt, 8, 0, p, 3, 16), PGPException);
}

TEST(CryptoTest, RsaPkcs1Decryption) {
  const auto& key = test::rsaKey(1);
  const auto rsa = DecryptionKey::rsa(key.n, key.e, SecureBytes(key.d.begin(), key.d.end()),
                                      SecureBytes(key.p.begin(), key.p.end()),
                                      SecureBytes(key.q.begin(), key.q.end()),
                                      SecureBytes(key.u.begin(), key.u.end()));
  EXPECT_TRUE(rsa->isRsa());
  const Bytes message = {7, 1, 2, 3, 4};
  const auto plain = rsa->decryptPkcs1(test::rsaEncrypt(key, message), "failed");
  EXPECT_EQ(Bytes(plain.begin(), plain.end()), message);
  // Not a padded message: a random value below n.
  Bytes noise(key.n.size() - 1, 0x5A);
  // A try block and not EXPECT_THROW, because the text matters too: the caller's own message must
  // come back unchanged, with no hint of which padding check failed.
  try {
    rsa->decryptPkcs1({noise}, "the one message");
    FAIL();
  } catch (const PGPException& e) {
    EXPECT_EQ(e.message(), "the one message");
  }
  // A value not below n, and two values for RSA.
  EXPECT_THROW(rsa->decryptPkcs1({Bytes(key.n.size() + 1, 0xFF)}, "x"), PGPException);
  EXPECT_THROW(rsa->decryptPkcs1({noise, noise}, "x"), PGPException);
  // p, q that do not make n.
  const auto& other = test::rsaKey(2);
  // p from another key: the factors are checked against n when the key is built, before any
  // message is seen.
  EXPECT_THROW(DecryptionKey::rsa(key.n, key.e, SecureBytes(key.d.begin(), key.d.end()),
                                  SecureBytes(other.p.begin(), other.p.end()),
                                  SecureBytes(key.q.begin(), key.q.end()),
                                  SecureBytes(key.u.begin(), key.u.end())),
               PGPException);
  EXPECT_THROW(DecryptionKey::rsa(key.n, key.e, SecureBytes{1}, SecureBytes{}, SecureBytes{},
                                  SecureBytes{1}),
               PGPException);
  // A u that is not p^-1 mod q (here q^-1 mod p, the other convention): refused where it is out
  // of range, and otherwise caught by the check of the result, never a wrong session key.
  const SecureBytes p(key.p.begin(), key.p.end()), q(key.q.begin(), key.q.end());
  const SecureBytes d(key.d.begin(), key.d.end());
  EXPECT_THROW(DecryptionKey::rsa(key.n, key.e, d, p, q, SecureBytes{}), PGPException);
  // The coefficient has to be below q, so q itself is the first value out of range.
  EXPECT_THROW(DecryptionKey::rsa(key.n, key.e, d, p, q, q), PGPException);
  // These three are in range, so building the key succeeds. The message is a good one that the
  // right key opens, so the failure can come from u alone.
  for (const Bytes& wrongU : {Bytes{1}, Bytes{2}, Bytes(key.u.begin(), key.u.end() - 1)}) {
    const auto wrong =
        DecryptionKey::rsa(key.n, key.e, d, p, q, SecureBytes(wrongU.begin(), wrongU.end()));
    try {
      wrong->decryptPkcs1(test::rsaEncrypt(key, message), "the one message");
      FAIL();
    } catch (const PGPException& e) {
      EXPECT_EQ(e.message(), "the one message");
    }
  }
}

TEST(CryptoTest, ElGamalPkcs1Decryption) {
  const auto& key = test::elGamalKey(1);
  // ElGamal needs the public p and g and the secret x; an encrypted message is a pair of values,
  // where RSA has one.
  const auto elg = DecryptionKey::elGamal(key.p, key.g, SecureBytes(key.x.begin(), key.x.end()));
  EXPECT_FALSE(elg->isRsa());
  const Bytes message = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  const auto plain = elg->decryptPkcs1(test::elGamalEncrypt(key, message), "failed");
  EXPECT_EQ(Bytes(plain.begin(), plain.end()), message);
  auto parts = test::elGamalEncrypt(key, message);
  EXPECT_THROW(elg->decryptPkcs1({parts[0]}, "x"), PGPException);
  parts[1] = key.p;  // not below p
  EXPECT_THROW(elg->decryptPkcs1(parts, "x"), PGPException);
  EXPECT_THROW(DecryptionKey::elGamal(key.p, key.g, SecureBytes{}), PGPException);
  // 4 is even and so cannot be the prime modulus; it is refused although the secret part is
  // present.
  EXPECT_THROW(DecryptionKey::elGamal(Bytes{4}, key.g, SecureBytes{1}), PGPException);
}

// Both buffers start as zeros, so a generator that wrote nothing would fail here. Two honest
// 32-octet results are equal with a chance of 1 in 2^256.
TEST(CryptoTest, RandomBytesDiffer) {
  Bytes a(32);
  Bytes b(32);
  randomBytes(a.data(), a.size());
  randomBytes(b.data(), b.size());
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace ornavel::pgp::openpgp
