#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "openpgp/PGPObject.h"
#include "openpgp/PGPSecretKey.h"

namespace ornavel::pgp::openpgp {

class PacketInputStream;

// One transferable secret key (RFC 4880 11.2): the primary secret key and its secret subkeys.
// Public subkeys, user IDs, signatures and trust packets are read and passed over.
class PGPSecretKeyRing final : public PGPObject {
 public:
  // Reads one transferable secret key; the next packet must be a secret key packet. Any
  // packet out of place ends the ring; the caller decides what follows.
  static std::unique_ptr<PGPSecretKeyRing> read(PacketInputStream& in);

  // The first secret key, in the order of getSecretKeys(), with that key ID; nullptr when
  // none. A subkey held only as a public subkey is never found.
  const PGPSecretKey* getSecretKey(uint64_t keyID) const;
  // The primary key first, then the secret subkeys in file order.
  const std::vector<PGPSecretKey>& getSecretKeys() const { return m_keys; }
  const PGPSecretKey& getSecretKey() const { return m_keys.front(); }
  uint64_t getPublicKeyID() const { return m_keys.front().keyID; }

 private:
  PGPSecretKeyRing() = default;

  std::vector<PGPSecretKey> m_keys;
};

}  // namespace ornavel::pgp::openpgp
