#pragma once

#include <cstdint>

#include "openpgp/PGPObject.h"

namespace ornavel::pgp::openpgp {

// A public key or public subkey packet (RFC 4880 5.5.1), parsed for its algorithm and key ID.
class PGPPublicKey final : public PGPObject {
 public:
  PGPPublicKey(uint8_t version, uint8_t algorithm, uint64_t keyID, bool isSubkey)
      : m_version(version), m_algorithm(algorithm), m_keyID(keyID), m_isSubkey(isSubkey) {}

  uint8_t getVersion() const { return m_version; }
  uint8_t getAlgorithm() const { return m_algorithm; }
  uint64_t getKeyID() const { return m_keyID; }
  bool isSubkey() const { return m_isSubkey; }

 private:
  uint8_t m_version;
  uint8_t m_algorithm;
  uint64_t m_keyID;
  bool m_isSubkey;
};

}  // namespace ornavel::pgp::openpgp
