#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "io/OutputStream.h"
#include "openpgp/PGPSecretKey.h"

namespace ornavel::pgp::openpgp {

// A Signature packet (RFC 4880 5.2), parsed into its fields so that it can be written again.
// Versions 2 and 3 share one layout, version 4 another; the body of any other version is kept
// as it stands.
class PGPSignature final {
 public:
  // Parses a signature packet body; a malformed body is a PGPException.
  explicit PGPSignature(const std::vector<uint8_t>& body);

  int getVersion() const { return m_version; }
  int getSignatureType() const { return m_signatureType; }
  int getKeyAlgorithm() const { return m_keyAlgorithm; }
  // RFC 4880 9.4 id; -1 for a version whose layout we do not know.
  int getHashAlgorithm() const { return m_hashAlgorithm; }
  // Version 3 only (0 otherwise).
  uint32_t getCreationTime() const { return m_creationTime; }
  uint64_t getKeyID() const { return m_keyID; }
  // Version 4: the subpacket areas as read, without their length octets.
  const std::vector<uint8_t>& getHashedSubpackets() const { return m_hashed; }
  const std::vector<uint8_t>& getUnhashedSubpackets() const { return m_unhashed; }
  const std::array<uint8_t, 2>& getLeft16() const { return m_left16; }
  const std::vector<Mpi>& getSignatureMpis() const { return m_mpis; }

  // One signature packet: an old-format header (tag 2) with the shortest length field, and
  // the body encoded again from the fields (MPIs in their shortest form).
  void encode(io::OutputStream& out) const;
  std::vector<uint8_t> getEncoded() const;

 private:
  std::vector<uint8_t> encodeBody() const;

  int m_version = 0;
  int m_signatureType = 0;
  int m_keyAlgorithm = 0;
  int m_hashAlgorithm = -1;
  uint32_t m_creationTime = 0;
  uint64_t m_keyID = 0;
  std::vector<uint8_t> m_hashed;
  std::vector<uint8_t> m_unhashed;
  std::array<uint8_t, 2> m_left16{};
  std::vector<Mpi> m_mpis;
  // After the MPIs (or, for an algorithm whose MPIs we do not know, in their place): kept as
  // read. For an unknown version: the whole body.
  std::vector<uint8_t> m_rest;
};

}  // namespace ornavel::pgp::openpgp
