#pragma once

#include "io/Exception.h"

namespace ornavel::pgp::openpgp {

// Failures of the OpenPGP layer. One that wraps another shows its own kind and message alone.
class PGPException : public io::Exception {
 public:
  explicit PGPException(std::string message) : io::Exception("PGPException", std::move(message)) {}
};

}  // namespace ornavel::pgp::openpgp
