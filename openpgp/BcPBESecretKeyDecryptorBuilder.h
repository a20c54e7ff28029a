#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "openpgp/BcPGPDigestCalculatorProvider.h"
#include "openpgp/PBESecretKeyDecryptor.h"

namespace ornavel::pgp::openpgp {

class BcPBESecretKeyDecryptorBuilder final {
 public:
  explicit BcPBESecretKeyDecryptorBuilder(const BcPGPDigestCalculatorProvider& provider)
      : m_provider(provider) {}

  // The pass phrase octets are copied into wiped memory; the caller may wipe its own copy.
  std::unique_ptr<PBESecretKeyDecryptor> build(const uint8_t* passphrase, size_t length) const {
    return std::make_unique<PBESecretKeyDecryptor>(m_provider,
                                                   SecureBytes(passphrase, passphrase + length));
  }

 private:
  BcPGPDigestCalculatorProvider m_provider;
};

}  // namespace ornavel::pgp::openpgp
