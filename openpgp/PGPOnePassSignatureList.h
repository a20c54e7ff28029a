/*
 * Groups one-pass signatures that were read one after another into a single object, keeping the
 * order in which the caller collected them.
 */
#pragma once

#include <cstddef>
#include <vector>

#include "openpgp/PGPObject.h"
#include "openpgp/PGPOnePassSignature.h"

namespace ornavel::pgp::openpgp {

// A run of consecutive One-Pass Signature packets.
class PGPOnePassSignatureList final : public PGPObject {
 public:
  explicit PGPOnePassSignatureList(std::vector<PGPOnePassSignature> signatures)
      : m_signatures(std::move(signatures)) {}

  size_t size() const { return m_signatures.size(); }
  // Bounds-checked: an index of size() or more throws std::out_of_range, not a PGPException.
  const PGPOnePassSignature& get(size_t index) const { return m_signatures.at(index); }

 private:
  std::vector<PGPOnePassSignature> m_signatures;
};

}  // namespace ornavel::pgp::openpgp
