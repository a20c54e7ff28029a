#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "openpgp/Crypto.h"

namespace ornavel::pgp::openpgp {

// An unlocked secret key: for RSA and ElGamal a key ready for session-key decryption, and for
// every algorithm its secret MPIs (RSA d, p, q, u; DSA x; ElGamal x) in wiped memory.
class PGPPrivateKey final {
 public:
  PGPPrivateKey(uint64_t keyID, uint8_t algorithm, std::unique_ptr<DecryptionKey> key,
                std::vector<SecureBytes> secretMpis)
      : m_keyID(keyID),
        m_algorithm(algorithm),
        m_key(std::move(key)),
        m_secretMpis(std::move(secretMpis)) {}
  PGPPrivateKey(const PGPPrivateKey&) = delete;
  PGPPrivateKey& operator=(const PGPPrivateKey&) = delete;

  uint64_t getKeyID() const { return m_keyID; }
  // The public-key algorithm id (RFC 4880 9.1).
  uint8_t getAlgorithm() const { return m_algorithm; }
  // None for a DSA key.
  const DecryptionKey* getDecryptionKey() const { return m_key.get(); }
  const std::vector<SecureBytes>& getSecretMpis() const { return m_secretMpis; }

 private:
  uint64_t m_keyID;
  uint8_t m_algorithm;
  std::unique_ptr<DecryptionKey> m_key;
  std::vector<SecureBytes> m_secretMpis;
};

}  // namespace ornavel::pgp::openpgp
