/*
 * Holds signature packets in the order given; the list has no way to change after construction,
 * and it shares ownership of each signature with its callers.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "openpgp/PGPObject.h"
#include "openpgp/PGPSignature.h"

namespace ornavel::pgp::openpgp {

// A run of consecutive Signature packets.
class PGPSignatureList final : public PGPObject {
 public:
  explicit PGPSignatureList(std::vector<std::shared_ptr<PGPSignature>> signatures)
      : m_signatures(std::move(signatures)) {}

  size_t size() const { return m_signatures.size(); }
  // An index of size() or more throws std::out_of_range, so an empty list throws for index 0.
  std::shared_ptr<PGPSignature> get(size_t index) const { return m_signatures.at(index); }

 private:
  std::vector<std::shared_ptr<PGPSignature>> m_signatures;
};

}  // namespace ornavel::pgp::openpgp
