#include "openpgp/PGPSecretKeyRing.h"

#include "openpgp/KeyPacketReader.h"
#include "openpgp/PGPException.h"
#include "openpgp/PacketInputStream.h"
#include "openpgp/PacketTags.h"

namespace ornavel::pgp::openpgp {

std::unique_ptr<PGPSecretKeyRing> PGPSecretKeyRing::read(PacketInputStream& in) {
  if (in.nextPacketTag() != kTagSecretKey) throw PGPException("secret key packet expected");
  std::unique_ptr<PGPSecretKeyRing> ring(new PGPSecretKeyRing);
  {
    const SecureBytes body = KeyPacketReader::readBody(in);
    ring->m_keys.push_back(KeyPacketReader::readSecretKey(body.data(), body.size(), false));
  }
  // RFC 4880 11.2, in the order GnuPG writes it: the key (with old comment packets and a trust
  // packet), revocation signatures, user IDs and attributes with their signatures, subkeys
  // with their binding signatures.
  KeyPacketReader::skipComments(in);
  KeyPacketReader::skipTrust(in);
  KeyPacketReader::skipSignatures(in);
  KeyPacketReader::skipUserIDs(in);
  for (int tag = in.nextPacketTag(); tag == kTagSecretSubkey || tag == kTagPublicSubkey;
       tag = in.nextPacketTag()) {
    const SecureBytes body = KeyPacketReader::readBody(in);
    if (tag == kTagSecretSubkey) {
      ring->m_keys.push_back(KeyPacketReader::readSecretKey(body.data(), body.size(), true));
      KeyPacketReader::skipComments(in);
    } else {
      // Read for its algorithm only: it is never found.
      KeyPacketReader::readPublicPart(body.data(), body.size());
    }
    KeyPacketReader::skipTrust(in);
    KeyPacketReader::skipSignatures(in);
  }
  return ring;
}

const PGPSecretKey* PGPSecretKeyRing::getSecretKey(uint64_t keyID) const {
  for (const auto& key : m_keys) {
    if (key.keyID == keyID) return &key;
  }
  return nullptr;
}

}  // namespace ornavel::pgp::openpgp
