/*
 * Turns key packet bodies into PublicPart and PGPSecretKey values and steps over the packets
 * around them. readSecretKey first runs readPublicPart, whose length field tells it where the
 * secret part begins. The secret part is only split into its fields here, never decrypted, so an
 * unknown cipher or S2K type still yields a key object. The skip methods look at the next tag
 * before taking a packet, so the first packet of another kind stays unread for the caller.
 */
#include "openpgp/KeyPacketReader.h"

#include "io/InputStream.h"
#include "openpgp/ByteReader.h"
#include "openpgp/PGPException.h"
#include "openpgp/PacketBodyInputStream.h"
#include "openpgp/PacketInputStream.h"
#include "openpgp/PacketTags.h"
#include "openpgp/SecureWipe.h"

namespace ornavel::pgp::openpgp {

namespace {

// RFC 4880 3.7.1 S2K types, and GnuPG's extension.
constexpr uint8_t kS2kSimple = 0;
constexpr uint8_t kS2kSalted = 1;
constexpr uint8_t kS2kIterated = 3;
constexpr uint8_t kS2kGnu = 101;
constexpr uint8_t kGnuDivertToCard = 2;  // secret material on a smart card

// Reads the last eight octets as a big-endian number, or all of them when there are fewer: 01 02
// 03 gives 0x010203.
uint64_t lowOctets(const Mpi& value) {
  uint64_t id = 0;
  const size_t n = value.size() < 8 ? value.size() : 8;
  for (size_t i = value.size() - n; i < value.size(); ++i) id = (id << 8) | value[i];
  return id;
}

std::vector<uint8_t> lengthPrefixed(ByteReader& in) {
  const uint8_t length = in.u8();
  // RFC 6637 9: 0 and 0xFF are reserved.
  if (length == 0 || length == 0xFF) throw PGPException("malformed elliptic curve key");
  return in.bytes(length);
}

}  // namespace

// Covers more algorithms than readPublicPart can parse, so that an error about an unreadable key
// can still name its algorithm.
const char* KeyPacketReader::algorithmName(int algorithm) {
  switch (algorithm) {
    case 1:
      return "RSA";
    case 2:
      return "RSA encrypt-only";
    case 3:
      return "RSA sign-only";
    case 16:
      return "ElGamal encrypt-only";
    case 17:
      return "DSA";
    case 18:
      return "ECDH";
    case 19:
      return "ECDSA";
    case 20:
      return "ElGamal";
    case 21:
      return "Diffie-Hellman";
    case 22:
      return "EdDSA";
    case 23:
      return "AEDH";
    case 24:
      return "AEDSA";
    case 25:
      return "X25519";
    case 26:
      return "X448";
    case 27:
      return "Ed25519";
    case 28:
      return "Ed448";
    default:
      return nullptr;
  }
}

std::string KeyPacketReader::describeAlgorithm(int algorithm) {
  std::string text = std::to_string(algorithm);
  if (const char* name = algorithmName(algorithm)) text += std::string(" (") + name + ")";
  return text;
}

std::string KeyPacketReader::unknownAlgorithm(int algorithm) {
  return "unknown public key algorithm " + describeAlgorithm(algorithm);
}

// IDs without a case, such as 0 and 5, give 0, which readSecretKey takes as a sign not to split
// off an IV.
size_t KeyPacketReader::cipherBlockSize(uint8_t algorithm) {
  switch (algorithm) {
    case 1:  // IDEA
    case 2:  // TripleDES
    case 3:  // CAST5
    case 4:  // Blowfish
    case 6:  // DES
      return 8;
    case 7:   // AES-128
    case 8:   // AES-192
    case 9:   // AES-256
    case 10:  // Twofish
    case 11:  // Camellia-128
    case 12:  // Camellia-192
    case 13:  // Camellia-256
      return 16;
    default:
      return 0;
  }
}

KeyPacketReader::PublicPart KeyPacketReader::readPublicPart(const uint8_t* body, size_t length) {
  ByteReader in(body, length, "key packet");
  PublicPart key;
  const uint8_t version = in.u8();
  if (version != 2 && version != 3 && version != 4) {
    throw PGPException("unsupported key packet version " + std::to_string(version));
  }
  // Version 2 has the same layout as version 3 and is reported as 3, so later code has two cases
  // to tell apart.
  key.version = version == 4 ? 4 : 3;
  key.creationTime = in.u32();
  // Only the old layout has this field, between the time and the algorithm; skipping it would
  // shift every later field by two octets.
  if (key.version == 3) key.validDays = in.u16();
  key.algorithm = in.u8();
  switch (key.algorithm) {
    case kRsaGeneral:
    case kRsaEncryptOnly:
    case kRsaSignOnly:
      key.publicMpis.push_back(in.mpi());  // n
      key.publicMpis.push_back(in.mpi());  // e
      break;
    case kDsa:
      for (int i = 0; i < 4; ++i) key.publicMpis.push_back(in.mpi());  // p, q, g, y
      break;
    case kElGamalEncryptOnly:
    case kElGamalGeneral:
      for (int i = 0; i < 3; ++i) key.publicMpis.push_back(in.mpi());  // p, g, y
      break;
    case kEcdh:  // RFC 6637 9: curve, point, KDF parameters
      key.curveOid = lengthPrefixed(in);
      key.publicMpis.push_back(in.mpi());
      key.kdfParams = lengthPrefixed(in);
      break;
    case kEcdsa:
      key.curveOid = lengthPrefixed(in);
      key.publicMpis.push_back(in.mpi());
      break;
    default:
      throw PGPException(unknownAlgorithm(key.algorithm));
  }
  // Must be taken right after the last public field: the fingerprint covers exactly these octets,
  // and in a secret key packet the next one is the usage octet.
  key.length = in.position();
  if (key.version == 3) {
    // RFC 4880 12.2: the low 64 bits of the modulus; version 3 keys are RSA only.
    if (key.algorithm != kRsaGeneral && key.algorithm != kRsaEncryptOnly &&
        key.algorithm != kRsaSignOnly) {
      throw PGPException("version 3 key of public key algorithm " + std::to_string(key.algorithm));
    }
    // The algorithm check above ensures that the first value is the RSA modulus.
    key.keyID = lowOctets(key.publicMpis[0]);
  } else {
    // RFC 4880 12.2: SHA-1 of 0x99, a two-octet length and the public key packet body.
    if (key.length > 0xFFFF) throw PGPException("public key too long");
    std::vector<uint8_t> hashed;
    hashed.reserve(3 + key.length);
    // A public part of 269 octets (0x010D) is hashed as 99 01 0D followed by those octets.
    hashed.push_back(0x99);
    hashed.push_back(static_cast<uint8_t>(key.length >> 8));
    hashed.push_back(static_cast<uint8_t>(key.length));
    // Only the public octets go in, which gives a secret key packet the same key ID as its public
    // counterpart.
    hashed.insert(hashed.end(), body, body + key.length);
    const auto fingerprint = sha1(hashed.data(), hashed.size());
    uint64_t id = 0;
    // The key ID is the low 64 bits of the 20-octet fingerprint, that is octets 12 to 19.
    for (size_t i = 12; i < 20; ++i) id = (id << 8) | fingerprint[i];
    key.keyID = id;
  }
  return key;
}

PGPSecretKey KeyPacketReader::readSecretKey(const uint8_t* body, size_t length, bool isSubkey) {
  PublicPart pub = readPublicPart(body, length);
  PGPSecretKey key;
  key.version = pub.version;
  key.creationTime = pub.creationTime;
  key.validDays = pub.validDays;
  key.algorithm = pub.algorithm;
  key.publicMpis = std::move(pub.publicMpis);
  key.curveOid = std::move(pub.curveOid);
  key.kdfParams = std::move(pub.kdfParams);
  key.keyID = pub.keyID;
  key.isSubkey = isSubkey;

  // RFC 4880 5.5.3: usage octet, then cipher and S2K specifier for 254 and 255, or the cipher
  // itself for other non-zero values; an IV when protected; the rest is the secret material.
  ByteReader in(body + pub.length, length - pub.length, "secret key packet");
  key.s2kUsage = in.u8();
  // Usage 0 means unprotected material, which has no IV; the GNU and unknown S2K types below clear
  // the flag as well.
  bool hasIv = key.s2kUsage != 0;
  if (key.s2kUsage == 254 || key.s2kUsage == 255) {
    key.symmetricAlgorithm = in.u8();
    // Marks the S2K type octet, after the cipher octet, so the stored specifier starts with its
    // type.
    const size_t start = in.position();
    const uint8_t type = in.u8();
    in.u8();  // hash algorithm
    switch (type) {
      case kS2kSimple:
        break;
      case kS2kSalted:
        in.take(8);
        break;
      // Eight octets of salt and one coded iteration count.
      case kS2kIterated:
        in.take(9);
        break;
      case kS2kGnu: {
        // GnuPG: "GNU", a mode (1: no secret material, 2: on a card, with the card's serial
        // number); no IV follows.
        hasIv = false;
        // Four octets are the marker and the mode. Without them nothing more is taken, and what
        // follows stays in secretData.
        if (in.remaining() >= 4 && in.current()[0] == 'G' && in.current()[1] == 'N' &&
            in.current()[2] == 'U') {
          in.take(3);
          const uint8_t mode = in.u8();
          // The serial number is preceded by its own length octet; other modes carry nothing that
          // is split off here.
          if (mode == kGnuDivertToCard) in.take(in.u8());
        }
        break;
      }
      default:
        // A type we cannot delimit: keep the rest whole; unlocking rejects it.
        hasIv = false;
        break;
    }
    // Copies from the type octet up to the reading position. An iterated specifier gives 11
    // octets: type, hash, eight of salt and the count.
    key.s2kSpecifier.assign(body + pub.length + start, in.current());
  } else if (key.s2kUsage != 0) {
    // In this older form the usage octet is itself the cipher: 7 means AES-128, and a 16-octet IV
    // follows directly.
    key.symmetricAlgorithm = key.s2kUsage;
  }
  if (hasIv) {
    // An unknown cipher leaves the IV unsplit: unlocking fails on the cipher.
    const size_t blockSize = cipherBlockSize(key.symmetricAlgorithm);
    if (blockSize != 0) key.iv = in.bytes(blockSize);
  }
  // Holds whatever was not split off above, including any checksum or hash at the end of the
  // packet.
  key.secretData = in.rest();
  return key;
}

SecureBytes KeyPacketReader::readBody(PacketInputStream& in) {
  auto body = in.readPacket();
  SecureBytes bytes;
  uint8_t chunk[4096];
  for (;;) {
    const size_t n = body->read(chunk, sizeof chunk);
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  // The stack buffer may have held secret key octets and is not covered by the wiping that
  // SecureBytes does.
  secureWipe(chunk, sizeof chunk);
  return bytes;
}

void KeyPacketReader::skipTrust(PacketInputStream& in) {
  if (in.nextPacketTag() == kTagTrust) io::drain(*in.readPacket());
}

// A trust packet can follow each signature, so it is skipped inside the loop; otherwise it would
// end the run early.
void KeyPacketReader::skipSignatures(PacketInputStream& in) {
  while (in.nextPacketTag() == kTagSignature) {
    io::drain(*in.readPacket());
    skipTrust(in);
  }
}

// Each user ID or attribute takes its trust packet and signatures with it, which brings the next
// user ID to the front.
void KeyPacketReader::skipUserIDs(PacketInputStream& in) {
  for (int tag = in.nextPacketTag(); tag == kTagUserID || tag == kTagUserAttribute;
       tag = in.nextPacketTag()) {
    io::drain(*in.readPacket());
    skipTrust(in);
    skipSignatures(in);
  }
}

void KeyPacketReader::skipComments(PacketInputStream& in) {
  while (in.nextPacketTag() == kTagExperimental2) io::drain(*in.readPacket());
}

}  // namespace ornavel::pgp::openpgp
