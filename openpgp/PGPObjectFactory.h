#pragma once

#include <memory>

#include "io/InputStream.h"
#include "openpgp/PGPObject.h"
#include "openpgp/PacketBodyInputStream.h"
#include "openpgp/PacketInputStream.h"

namespace ornavel::pgp::openpgp {

class PGPEncryptedDataList;

// The OpenPGP objects of a packet stream, one at a time. Reads nothing until asked.
//
// Objects whose contents are read later (literal data, compressed data, the encrypted data of
// an encrypted-data list) read through this factory's stream: the factory must outlive them
// and every stream they give. Whatever of a packet's body the consumer did not read is passed
// over when the next object is asked for.
class PGPObjectFactory final {
 public:
  explicit PGPObjectFactory(io::InputStream& in) : m_packets(in) {}

  // The next object, or nullptr at the end of the stream (and again on every later call):
  //   tags 1 and 3 (a run of them, with the tag 9 or 18 packet after it): PGPEncryptedDataList
  //   (a bare tag 9 or 18 packet gives an empty list); 10: PGPMarker; 8: PGPCompressedData;
  //   11: PGPLiteralData; 4 (a run): PGPOnePassSignatureList; 2 (a run): PGPSignatureList;
  //   5: PGPSecretKeyRing; 6: PGPPublicKeyRing; 14: PGPPublicKey; 60 to 63: PGPExperimental.
  // Any other packet, or one that cannot be parsed, is a PGPException.
  std::unique_ptr<PGPObject> nextObject();

 private:
  std::unique_ptr<PGPEncryptedDataList> readEncryptedDataList();

  PacketInputStream m_packets;
  // The body of the last object, passed over before the next header is read.
  std::shared_ptr<PacketBodyInputStream> m_current;
  bool m_ended = false;
};

}  // namespace ornavel::pgp::openpgp
