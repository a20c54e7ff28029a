#pragma once

#include <cstddef>
#include <cstdint>

#include "openpgp/BcPGPDigestCalculatorProvider.h"
#include "openpgp/Crypto.h"
#include "openpgp/S2K.h"

namespace ornavel::pgp::openpgp {

// Holds the pass phrase (as UTF-8 octets, in memory wiped when freed) and turns it into the
// keys that protect secret keys.
class PBESecretKeyDecryptor final {
 public:
  PBESecretKeyDecryptor(const BcPGPDigestCalculatorProvider& provider, SecureBytes passphrase)
      : m_provider(provider), m_passphrase(std::move(passphrase)) {}
  PBESecretKeyDecryptor(const PBESecretKeyDecryptor&) = delete;
  PBESecretKeyDecryptor& operator=(const PBESecretKeyDecryptor&) = delete;

  const BcPGPDigestCalculatorProvider& getDigestCalculatorProvider() const { return m_provider; }

  // The key for `symmetricAlgorithm` derived from the pass phrase; throws PGPException for an
  // unsupported cipher or hash.
  SecureBytes makeKeyFromPassPhrase(uint8_t symmetricAlgorithm, const S2K& s2k) const;

 private:
  BcPGPDigestCalculatorProvider m_provider;
  SecureBytes m_passphrase;
};

}  // namespace ornavel::pgp::openpgp
