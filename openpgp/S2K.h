#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "openpgp/Crypto.h"

namespace ornavel::pgp::openpgp {

// A string-to-key specifier (RFC 4880 3.7).
class S2K final {
 public:
  enum Type : uint8_t {
    kSimple = 0,
    kSalted = 1,
    kIteratedSalted = 3,
    kGnuDummy = 101,  // GnuPG's extension: a key whose secret part is absent or on a card
  };

  // Parses a specifier as stored, type octet first. Throws PGPException for a type we do not
  // know or a specifier cut short; the hash is checked only when a key is derived.
  static S2K parse(const std::vector<uint8_t>& specifier);
  // The old form, where the usage octet names the cipher: simple S2K with MD5 (RFC 4880 5.5.3).
  static S2K simpleMd5();

  uint8_t getType() const { return m_type; }
  uint8_t getHashAlgorithm() const { return m_hashAlgorithm; }
  // Octets hashed by the iterated form (decoded count); 0 for the other forms.
  size_t getIterationCount() const { return m_count; }

  SecureBytes deriveKey(const uint8_t* passphrase, size_t passphraseLength, size_t keyLength) const;

 private:
  S2K(uint8_t type, uint8_t hashAlgorithm) : m_type(type), m_hashAlgorithm(hashAlgorithm) {}

  uint8_t m_type;
  uint8_t m_hashAlgorithm;
  std::array<uint8_t, 8> m_salt{};
  size_t m_count = 0;
};

}  // namespace ornavel::pgp::openpgp
