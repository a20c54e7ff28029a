#pragma once

#include <memory>
#include <vector>

#include "openpgp/PGPObject.h"
#include "openpgp/PGPPublicKey.h"

namespace ornavel::pgp::openpgp {

class PacketInputStream;

// One transferable public key (RFC 4880 11.1): its public key and public subkeys; user IDs,
// signatures and trust packets are read and passed over.
class PGPPublicKeyRing final : public PGPObject {
 public:
  // Reads one transferable public key; the next packet must be a public key packet.
  static std::unique_ptr<PGPPublicKeyRing> read(PacketInputStream& in);

  // The primary key first, then the subkeys in order.
  const std::vector<std::unique_ptr<PGPPublicKey>>& getPublicKeys() const { return m_keys; }

  // A public key or subkey packet whose body is in memory.
  static std::unique_ptr<PGPPublicKey> parseKey(const uint8_t* body, size_t length, bool isSubkey);

 private:
  PGPPublicKeyRing() = default;

  std::vector<std::unique_ptr<PGPPublicKey>> m_keys;
};

}  // namespace ornavel::pgp::openpgp
