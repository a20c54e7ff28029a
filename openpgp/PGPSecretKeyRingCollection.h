#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "io/InputStream.h"
#include "openpgp/PGPSecretKeyRing.h"

namespace ornavel::pgp::openpgp {

// The secret key rings of a binary key ring file. All or nothing: the stream is read to its
// end, and anything but transferable secret keys (armour, a public key, a marker, a packet
// out of place, a truncated or malformed packet, a key of an algorithm we cannot read) is a
// failure. One ring per primary key ID: a later ring with the same ID replaces the earlier
// one in the earlier one's place.
class PGPSecretKeyRingCollection final {
 public:
  explicit PGPSecretKeyRingCollection(io::InputStream& in);

  // In file order of each primary key ID's first appearance.
  const std::vector<std::shared_ptr<PGPSecretKeyRing>>& getKeyRings() const { return m_rings; }
  size_t size() const { return m_rings.size(); }

 private:
  std::vector<std::shared_ptr<PGPSecretKeyRing>> m_rings;
};

}  // namespace ornavel::pgp::openpgp
