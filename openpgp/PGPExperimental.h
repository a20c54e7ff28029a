#pragma once

#include <cstdint>

#include "openpgp/PGPObject.h"

namespace ornavel::pgp::openpgp {

// A packet of the private or experimental tags 60 to 63 (RFC 4880 4.3); its body is passed
// over.
class PGPExperimental final : public PGPObject {
 public:
  explicit PGPExperimental(uint8_t tag) : m_tag(tag) {}
  uint8_t getTag() const { return m_tag; }

 private:
  uint8_t m_tag;
};

}  // namespace ornavel::pgp::openpgp
