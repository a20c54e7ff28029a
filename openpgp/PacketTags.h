/*
 * Numbers the packet types; the enum is unscoped over uint8_t, so its values compare directly with
 * the int that nextPacketTag() returns.
 */
#pragma once

#include <cstdint>

namespace ornavel::pgp::openpgp {

// RFC 4880 4.3 packet tags.
enum PacketTag : uint8_t {
  kTagReserved = 0,
  kTagPublicKeyEncryptedSessionKey = 1,
  kTagSignature = 2,
  kTagSymmetricKeyEncryptedSessionKey = 3,
  kTagOnePassSignature = 4,
  kTagSecretKey = 5,
  kTagPublicKey = 6,
  kTagSecretSubkey = 7,
  kTagCompressedData = 8,
  kTagSymmetricallyEncryptedData = 9,
  kTagMarker = 10,
  kTagLiteralData = 11,
  kTagTrust = 12,
  kTagUserID = 13,
  kTagPublicSubkey = 14,
  // From here on the tags need a new-format header, as the old format has four tag bits and stops
  // at 15.
  kTagUserAttribute = 17,
  kTagSymmetricallyEncryptedIntegrityProtectedData = 18,
  kTagModificationDetectionCode = 19,
  kTagExperimental1 = 60,
  kTagExperimental2 = 61,  // also GnuPG's old comment packet
  kTagExperimental3 = 62,
  kTagExperimental4 = 63,
};

}  // namespace ornavel::pgp::openpgp
