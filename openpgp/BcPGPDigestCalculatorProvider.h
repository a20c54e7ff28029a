#pragma once

#include <cstdint>
#include <memory>

#include "openpgp/Crypto.h"

namespace ornavel::pgp::openpgp {

// Supplies the message digests that unlocking secret keys needs.
class BcPGPDigestCalculatorProvider final {
 public:
  BcPGPDigestCalculatorProvider() = default;

  // A fresh hash for an OpenPGP hash id; throws PGPException for one we do not support.
  std::unique_ptr<Hash> get(uint8_t hashAlgorithm) const {
    return std::make_unique<Hash>(hashAlgorithm);
  }
};

}  // namespace ornavel::pgp::openpgp
