#pragma once

// Our one interface to the cryptographic library: hashes, raw block ciphers, string-to-key,
// RSA and ElGamal decryption, random numbers. Only Crypto.cpp includes the library itself, so a
// change of library version touches that file alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <botan/secmem.h>

namespace ornavel::pgp::openpgp {

// Key material and everything derived from it: zeroed when freed.
using SecureBytes = Botan::secure_vector<uint8_t>;

// RFC 4880 9.4 hash algorithm ids.
enum HashAlgorithm : uint8_t {
  kMd5 = 1,
  kSha1 = 2,
  kRipemd160 = 3,
  kSha256 = 8,
  kSha384 = 9,
  kSha512 = 10,
  kSha224 = 11,
};

// RFC 4880 9.2 symmetric algorithm ids (6 is single DES, from RFC 2440's older list).
enum SymmetricAlgorithm : uint8_t {
  kPlaintext = 0,
  kTripleDes = 2,
  kCast5 = 3,
  kBlowfish = 4,
  kDes = 6,
  kAes128 = 7,
  kAes192 = 8,
  kAes256 = 9,
  kTwofish = 10,
};

std::array<uint8_t, 20> sha1(const uint8_t* data, size_t length);

// A running hash chosen by its OpenPGP id.
class Hash final {
 public:
  // Throws PGPException for an id we do not support.
  explicit Hash(uint8_t algorithm);
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;
  ~Hash();

  static bool isSupported(uint8_t algorithm);

  size_t outputLength() const;
  void update(const uint8_t* data, size_t length);
  // Writes outputLength() octets and resets the hash for reuse.
  void final(uint8_t* out);
  std::vector<uint8_t> final();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// A raw block cipher chosen by its OpenPGP id, keyed once; CFB is built on top of it.
class BlockCipher final {
 public:
  // Throws PGPException for an unsupported id or a key of the wrong length.
  BlockCipher(uint8_t algorithm, const uint8_t* key, size_t keyLength);
  BlockCipher(const BlockCipher&) = delete;
  BlockCipher& operator=(const BlockCipher&) = delete;
  ~BlockCipher();

  static bool isSupported(uint8_t algorithm);
  // Key and block length in octets of a supported id; 0 for any other.
  static size_t keyLengthOf(uint8_t algorithm);
  static size_t blockSizeOf(uint8_t algorithm);

  uint8_t algorithm() const { return m_algorithm; }
  size_t blockSize() const { return m_blockSize; }
  // Encrypts `blocks` whole blocks; `in` and `out` may be the same buffer.
  void encryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  uint8_t m_algorithm;
  size_t m_blockSize;
};

// RFC 4880 3.7.1 string-to-key: simple (salt empty, count 0), salted (count 0) or iterated and
// salted (count = number of octets to hash, already decoded). Throws PGPException for an
// unsupported hash.
SecureBytes stringToKey(uint8_t hashAlgorithm, const uint8_t* salt, size_t saltLength, size_t count,
                        const uint8_t* passphrase, size_t passphraseLength, size_t keyLength);
// RFC 4880 3.7.1.3: the octet count of a coded iteration count.
size_t decodeS2kCount(uint8_t coded);

// An RSA or ElGamal private key for PKCS#1 v1.5 session-key decryption (RFC 4880 5.1).
class DecryptionKey final {
 public:
  // Throws PGPException when the values do not make a key.
  // `u` is p^-1 mod q (RFC 4880 5.5.3).
  static std::unique_ptr<DecryptionKey> rsa(const std::vector<uint8_t>& n,
                                            const std::vector<uint8_t>& e, const SecureBytes& d,
                                            const SecureBytes& p, const SecureBytes& q,
                                            const SecureBytes& u);
  static std::unique_ptr<DecryptionKey> elGamal(const std::vector<uint8_t>& p,
                                                const std::vector<uint8_t>& g,
                                                const SecureBytes& x);
  DecryptionKey(const DecryptionKey&) = delete;
  DecryptionKey& operator=(const DecryptionKey&) = delete;
  ~DecryptionKey();

  bool isRsa() const;
  // RSA: one value (m^e mod n); ElGamal: two (g^k mod p, m * y^k mod p), as big-endian
  // magnitudes. Returns the unpadded message; any failure is a PGPException with the one message
  // given, so callers can keep every session-key failure alike.
  SecureBytes decryptPkcs1(const std::vector<std::vector<uint8_t>>& values,
                           const char* failureMessage) const;

 private:
  struct Impl;
  explicit DecryptionKey(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

// Octets from the operating system's random generator.
void randomBytes(uint8_t* out, size_t length);

}  // namespace ornavel::pgp::openpgp
