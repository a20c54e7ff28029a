#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "openpgp/SecureWipe.h"

namespace ornavel::pgp::openpgp {

class PBESecretKeyDecryptor;
class PGPPrivateKey;

// RFC 4880 9.1 public-key algorithm ids the key ring layer reads.
enum PublicKeyAlgorithm : uint8_t {
  kRsaGeneral = 1,
  kRsaEncryptOnly = 2,
  kRsaSignOnly = 3,
  kElGamalEncryptOnly = 16,
  kDsa = 17,
  kEcdh = 18,
  kEcdsa = 19,
  kElGamalGeneral = 20,
};

// A multiprecision integer as stored: big-endian magnitude without leading zero octets.
using Mpi = std::vector<uint8_t>;

// One secret key (primary or subkey) of a transferable secret key, RFC 4880 5.5.3, with its
// secret material kept as stored: unlocking it is extractPrivateKey's job.
class PGPSecretKey final {
 public:
  PGPSecretKey() = default;
  PGPSecretKey(const PGPSecretKey&) = default;
  PGPSecretKey(PGPSecretKey&&) noexcept = default;
  PGPSecretKey& operator=(const PGPSecretKey&) = default;
  PGPSecretKey& operator=(PGPSecretKey&&) noexcept = default;
  // Unprotected keys hold their secret MPIs in secretData.
  ~PGPSecretKey() { secureWipe(secretData); }

  // Public part.
  uint8_t version = 4;  // 3 or 4 (version 2 is read as 3)
  uint32_t creationTime = 0;
  uint16_t validDays = 0;  // version 3 only
  uint8_t algorithm = 0;
  // The algorithm's public MPIs in wire order (RSA: n, e; DSA: p, q, g, y; ElGamal: p, g, y).
  // ECDH and ECDSA keys keep their curve OID and point in `curveOid` and `publicMpis[0]`,
  // and ECDH its KDF parameters in `kdfParams`.
  std::vector<Mpi> publicMpis;
  std::vector<uint8_t> curveOid;
  std::vector<uint8_t> kdfParams;
  uint64_t keyID = 0;
  bool isSubkey = false;

  // Secret part as stored (RFC 4880 5.5.3).
  uint8_t s2kUsage = 0;            // 0, 254, 255, or a symmetric algorithm id (old form)
  uint8_t symmetricAlgorithm = 0;  // cipher protecting the material (0 when unprotected)
  // The S2K specifier exactly as stored (type octet first), empty when s2kUsage is 0 or a
  // cipher id (the old form implies simple MD5 S2K). GnuPG's stubs have type 101.
  std::vector<uint8_t> s2kSpecifier;
  std::vector<uint8_t> iv;
  // Everything after the IV up to the end of the packet: the (possibly encrypted) secret MPIs
  // with their checksum or SHA-1 hash. Empty for a key without secret material.
  std::vector<uint8_t> secretData;

  uint64_t getKeyID() const { return keyID; }

  // The unlocked private key; none (without failing) for a key without secret material (a stub,
  // S2K type 101). Throws PGPException when the pass phrase does not unlock the key, its
  // protection is not supported, or it is not an RSA, DSA or ElGamal key.
  std::unique_ptr<PGPPrivateKey> extractPrivateKey(const PBESecretKeyDecryptor& decryptor) const;
};

}  // namespace ornavel::pgp::openpgp
