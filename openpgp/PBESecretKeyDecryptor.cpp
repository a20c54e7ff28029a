/*
 * Derives the key that protects a secret key: BlockCipher gives the length needed, 0 meaning an
 * unsupported cipher, and the S2K turns the pass phrase into that many octets.
 */
#include "openpgp/PBESecretKeyDecryptor.h"

#include <string>

#include "openpgp/PGPException.h"

namespace ornavel::pgp::openpgp {

SecureBytes PBESecretKeyDecryptor::makeKeyFromPassPhrase(uint8_t symmetricAlgorithm,
                                                         const S2K& s2k) const {
  const size_t keyLength = BlockCipher::keyLengthOf(symmetricAlgorithm);
  if (keyLength == 0) {
    throw PGPException("unsupported secret key cipher " + std::to_string(symmetricAlgorithm));
  }
  return s2k.deriveKey(m_passphrase.data(), m_passphrase.size(), keyLength);
}

}  // namespace ornavel::pgp::openpgp
