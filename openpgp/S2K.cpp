/*
 * Reads a string-to-key specifier and derives keys from it. parse() checks the type and length and
 * fills in salt and count; deriveKey() then passes these with the passphrase to stringToKey().
 * Fields a type does not use keep their zero defaults, which deriveKey() relies on for the count.
 */
#include "openpgp/S2K.h"

#include <algorithm>
#include <string>

#include "openpgp/PGPException.h"

namespace ornavel::pgp::openpgp {

S2K S2K::parse(const std::vector<uint8_t>& specifier) {
  if (specifier.size() < 2) {
    throw PGPException("string-to-key specifier too short");
  }
  S2K s2k(specifier[0], specifier[1]);
  switch (s2k.m_type) {
    case kSimple:
    // Accepted here so that a key without secret material can still be loaded; deriveKey() refuses
    // it.
    case kGnuDummy:
      break;
    case kSalted:
    case kIteratedSalted: {
      // Type, hash and 8 salt octets make 10; the coded count is the eleventh.
      const size_t needed = s2k.m_type == kSalted ? 10 : 11;
      if (specifier.size() < needed) {
        throw PGPException("string-to-key specifier too short");
      }
      std::copy(specifier.begin() + 2, specifier.begin() + 10, s2k.m_salt.begin());
      if (s2k.m_type == kIteratedSalted) {
        s2k.m_count = decodeS2kCount(specifier[10]);
      }
      break;
    }
    default:
      throw PGPException("unsupported string-to-key type " + std::to_string(s2k.m_type));
  }
  return s2k;
}

S2K S2K::simpleMd5() {
  return S2K(kSimple, kMd5);
}

SecureBytes S2K::deriveKey(const uint8_t* passphrase, size_t passphraseLength,
                           size_t keyLength) const {
  if (m_type == kGnuDummy) {
    throw PGPException("no secret key material");
  }
  if (!Hash::isSupported(m_hashAlgorithm)) {
    throw PGPException("unsupported string-to-key hash algorithm " +
                       std::to_string(m_hashAlgorithm));
  }
  const bool salted = m_type != kSimple;
  return stringToKey(m_hashAlgorithm, salted ? m_salt.data() : nullptr, salted ? 8 : 0, m_count,
                     passphrase, passphraseLength, keyLength);
}

}  // namespace ornavel::pgp::openpgp
