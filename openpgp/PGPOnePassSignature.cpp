/*
 * Decodes the body through consecutive reads, so the statement order is the wire order and must
 * not be rearranged.
 */
#include "openpgp/PGPOnePassSignature.h"

#include "openpgp/ByteReader.h"

namespace ornavel::pgp::openpgp {

PGPOnePassSignature::PGPOnePassSignature(const std::vector<uint8_t>& body) {
  ByteReader in(body, "one-pass signature packet");
  m_version = in.u8();
  m_signatureType = in.u8();
  m_hashAlgorithm = in.u8();
  m_keyAlgorithm = in.u8();
  m_keyID = in.u64();
  m_last = in.u8() != 0;
}

}  // namespace ornavel::pgp::openpgp
