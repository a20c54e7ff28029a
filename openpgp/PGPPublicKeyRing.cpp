/*
 * Builds a public key ring by taking packets from the stream in a fixed order: the primary key,
 * the packets attached to it, then each subkey with its own. The tag is looked at before a body is
 * taken, which is how the end of the ring is found.
 */
#include "openpgp/PGPPublicKeyRing.h"

#include "openpgp/KeyPacketReader.h"
#include "openpgp/PGPException.h"
#include "openpgp/PacketInputStream.h"
#include "openpgp/PacketTags.h"

namespace ornavel::pgp::openpgp {

std::unique_ptr<PGPPublicKey> PGPPublicKeyRing::parseKey(const uint8_t* body, size_t length,
                                                         bool isSubkey) {
  const auto part = KeyPacketReader::readPublicPart(body, length);
  return std::make_unique<PGPPublicKey>(part.version, part.algorithm, part.keyID, isSubkey);
}

std::unique_ptr<PGPPublicKeyRing> PGPPublicKeyRing::read(PacketInputStream& in) {
  if (in.nextPacketTag() != kTagPublicKey) throw PGPException("public key packet expected");
  std::unique_ptr<PGPPublicKeyRing> ring(new PGPPublicKeyRing);
  {
    // The inner scope releases the body buffer before further packets are read; the key holds only
    // the parsed values.
    const SecureBytes body = KeyPacketReader::readBody(in);
    ring->m_keys.push_back(parseKey(body.data(), body.size(), false));
  }
  KeyPacketReader::skipTrust(in);
  KeyPacketReader::skipSignatures(in);
  KeyPacketReader::skipUserIDs(in);
  // The first packet that is not a public subkey ends the ring and is left unread.
  while (in.nextPacketTag() == kTagPublicSubkey) {
    const SecureBytes body = KeyPacketReader::readBody(in);
    ring->m_keys.push_back(parseKey(body.data(), body.size(), true));
    KeyPacketReader::skipTrust(in);
    KeyPacketReader::skipSignatures(in);
  }
  return ring;
}

}  // namespace ornavel::pgp::openpgp
