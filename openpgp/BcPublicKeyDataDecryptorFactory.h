#pragma once

#include <cstdint>
#include <vector>

#include "openpgp/Crypto.h"
#include "openpgp/PGPPrivateKey.h"
#include "openpgp/PGPSecretKey.h"

namespace ornavel::pgp::openpgp {

// Decrypts session keys with one private key, which must outlive the factory. A factory over
// no key (a stub yielded none) fails every decryption.
class BcPublicKeyDataDecryptorFactory final {
 public:
  explicit BcPublicKeyDataDecryptorFactory(const PGPPrivateKey& key) : m_key(&key) {}
  explicit BcPublicKeyDataDecryptorFactory(const PGPPrivateKey* key) : m_key(key) {}

  // The failure message of every check that depends on the decrypted session key: one text, so
  // that a sender learns nothing of which check failed.
  static constexpr const char* kSessionKeyFailure = "session key decryption failed";

  // The PKCS#1 v1.5 decoded session data (RFC 4880 5.1: algorithm octet, key, checksum) of an
  // entry of public-key algorithm `keyAlgorithm`. Throws PGPException.
  SecureBytes recoverSessionData(uint8_t keyAlgorithm, const std::vector<Mpi>& encrypted) const;

 private:
  const PGPPrivateKey* m_key;
};

}  // namespace ornavel::pgp::openpgp
