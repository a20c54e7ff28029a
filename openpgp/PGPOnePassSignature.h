#pragma once

#include <cstdint>
#include <vector>

namespace ornavel::pgp::openpgp {

// A One-Pass Signature packet (RFC 4880 5.4).
class PGPOnePassSignature final {
 public:
  // Parses the packet body; a body shorter than the fields is a PGPException.
  explicit PGPOnePassSignature(const std::vector<uint8_t>& body);

  int getVersion() const { return m_version; }
  int getSignatureType() const { return m_signatureType; }
  int getHashAlgorithm() const { return m_hashAlgorithm; }
  int getKeyAlgorithm() const { return m_keyAlgorithm; }
  uint64_t getKeyID() const { return m_keyID; }
  // The nested flag octet: 0 when another one-pass signature follows for the same data.
  bool isLast() const { return m_last; }

 private:
  int m_version = 0;
  int m_signatureType = 0;
  int m_hashAlgorithm = 0;
  int m_keyAlgorithm = 0;
  uint64_t m_keyID = 0;
  bool m_last = false;
};

}  // namespace ornavel::pgp::openpgp
