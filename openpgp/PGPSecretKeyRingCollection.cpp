/*
 * Reads rings from the stream until no packet is left, keeping one ring per primary key ID. A map
 * from key ID to index in the list finds an earlier ring without a search.
 */
#include "openpgp/PGPSecretKeyRingCollection.h"

#include <string>
#include <unordered_map>

#include "openpgp/PGPException.h"
#include "openpgp/PacketInputStream.h"
#include "openpgp/PacketTags.h"

namespace ornavel::pgp::openpgp {

PGPSecretKeyRingCollection::PGPSecretKeyRingCollection(io::InputStream& in) {
  PacketInputStream packets(in);
  std::unordered_map<uint64_t, size_t> positions;
  for (int tag = packets.nextPacketTag(); tag >= 0; tag = packets.nextPacketTag()) {
    if (tag != kTagSecretKey) {
      throw PGPException("packet of tag " + std::to_string(tag) +
                         " found where a secret key ring was expected");
    }
    std::shared_ptr<PGPSecretKeyRing> ring = PGPSecretKeyRing::read(packets);
    // emplace leaves an existing entry alone, so its index stays valid: primary IDs 7, 9, 7 fill
    // slots 0 and 1, then the third ring overwrites slot 0.
    const auto [entry, added] = positions.emplace(ring->getPublicKeyID(), m_rings.size());
    if (added) {
      m_rings.push_back(std::move(ring));
    } else {
      m_rings[entry->second] = std::move(ring);
    }
  }
}

}  // namespace ornavel::pgp::openpgp
