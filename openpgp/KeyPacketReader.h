#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "openpgp/Crypto.h"
#include "openpgp/PGPSecretKey.h"

namespace ornavel::pgp::openpgp {

class PacketInputStream;

// Parsing of key packets (RFC 4880 5.5) and of the packets around them in a transferable key
// (RFC 4880 11.1, 11.2), shared by the key ring classes.
class KeyPacketReader final {
 public:
  // The public part of a key packet (RFC 4880 5.5.2).
  struct PublicPart {
    uint8_t version = 4;
    uint32_t creationTime = 0;
    uint16_t validDays = 0;
    uint8_t algorithm = 0;
    std::vector<Mpi> publicMpis;
    std::vector<uint8_t> curveOid;
    std::vector<uint8_t> kdfParams;
    uint64_t keyID = 0;
    size_t length = 0;  // octets of the packet body it took
  };

  // Parses the public part at the start of a key packet body and computes the key ID
  // (RFC 4880 12.2). An algorithm we cannot read is a PGPException naming it.
  static PublicPart readPublicPart(const uint8_t* body, size_t length);
  // A secret key or secret subkey packet (RFC 4880 5.5.3); the secret part is kept as stored.
  static PGPSecretKey readSecretKey(const uint8_t* body, size_t length, bool isSubkey);

  // The whole body of the next packet, in memory that is wiped when freed.
  static SecureBytes readBody(PacketInputStream& in);
  // Packets that may follow a key or user ID packet, passed over.
  static void skipTrust(PacketInputStream& in);
  static void skipSignatures(PacketInputStream& in);  // each with an optional trust packet
  static void skipUserIDs(PacketInputStream& in);     // user IDs and attributes, signed
  // GnuPG's old comment packets (tag 61) after a secret key or secret subkey packet.
  static void skipComments(PacketInputStream& in);

  // RFC 4880 9.1 (and later registrations) names of public-key algorithms; nullptr when none.
  static const char* algorithmName(int algorithm);
  // "22 (EdDSA)", or the number alone.
  static std::string describeAlgorithm(int algorithm);
  // "unknown public key algorithm 22 (EdDSA)".
  static std::string unknownAlgorithm(int algorithm);
  // RFC 4880 9.2: octets of a cipher's block; 0 when unknown.
  static size_t cipherBlockSize(uint8_t algorithm);
};

}  // namespace ornavel::pgp::openpgp
