#pragma once

// Builds OpenPGP packets, keys and PGP/MIME messages for tests: packet shapes and keys that no
// tool on the machine writes, and encrypted data under a known session key. Everything is
// deterministic except where a function says it draws random octets.
//
//   auto key = test::rsaKey(1);                                   // 1024-bit, from seed 1
//   auto session = test::SessionKey::make(openpgp::kAes128);
//   Bytes message = test::pkesk(0x1122334455667788, key, session)
//                 + test::seipd(session, test::literal("hello"));  // (concatenate)
//   std::string mail = test::pgpMime(test::armor(message));
//
// The functions build bytes only; the secret-key helpers also fill openpgp::PGPSecretKey as
// the key ring parser would, so tests of unlocking need no parser.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "openpgp/PGPSecretKey.h"

namespace ornavel::pgp::test {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b);
Bytes toBytes(const std::string& text);

// ---- Framing (RFC 4880 4.2)

enum class Header {
  kNew,               // new format, definite length (1, 2 or 5 octets as needed)
  kNewFiveOctet,      // new format, always the 5-octet length form
  kNewPartial,        // new format, partial body lengths (chunks of `chunk`, a power of 2 >= 512)
  kOld,               // old format, definite length (1, 2 or 4 octets as needed)
  kOldIndeterminate,  // old format, length type 3: the packet runs to the end of the data
};
Bytes packet(uint8_t tag, const Bytes& body, Header header = Header::kNew, size_t chunk = 512);

// ---- Simple packets

// Literal data (tag 11): format 'b', 't' or 'u', a file name, a date, the data.
Bytes literal(const Bytes& data, char format = 'b', const std::string& fileName = "",
              uint32_t date = 0, Header header = Header::kNew);
Bytes literal(const std::string& text);
// Compressed data (tag 8). 0 stored, 1 ZIP (raw deflate), 2 ZLIB, 3 BZip2; any other id stores
// `inner` as it stands.
Bytes compressed(uint8_t algorithm, const Bytes& inner, Header header = Header::kNew);
// Just the compressed octets (no algorithm octet, no packet), for benchmarks of inflation.
Bytes compress(uint8_t algorithm, const Bytes& data);
Bytes marker();  // tag 10, "PGP"
// One-pass signature (tag 4, version 3); `last` is the nested flag octet (1 = last one).
Bytes onePassSignature(uint8_t signatureType, uint8_t hashAlgorithm, uint8_t publicKeyAlgorithm,
                       uint64_t keyID, uint8_t last = 1);
// Signature (tag 2) with the body given.
Bytes signature(const Bytes& body);

// ---- Symmetric encryption

struct SessionKey {
  uint8_t algorithm = 0;  // symmetric algorithm id
  Bytes key;
  // A key of the algorithm's length from `seed` (deterministic).
  static SessionKey make(uint8_t algorithm, uint8_t seed = 1);
  // RFC 4880 5.1: algorithm octet, key, two-octet checksum.
  Bytes sessionData() const;
};

// The body of a Symmetrically Encrypted Data packet (tag 9): random prefix, resynchronised CFB
// (RFC 4880 13.9). Prefix octets are random.
Bytes sedBody(const SessionKey& key, const Bytes& plaintext);
Bytes sed(const SessionKey& key, const Bytes& plaintext, Header header = Header::kNew);

enum class Mdc {
  kCorrect,    // 0xD3 0x14 and the right SHA-1
  kWrong,      // the hash has one bit flipped
  kMissing,    // no code packet at all
  kBadHeader,  // a right hash behind a wrong packet header (0xD3 0x13)
};
// The body of a Symmetrically Encrypted Integrity Protected Data packet (tag 18): version 1,
// plain CFB over prefix, plaintext and the code packet. Prefix octets are random.
Bytes seipdBody(const SessionKey& key, const Bytes& plaintext, Mdc mdc = Mdc::kCorrect,
                uint8_t version = 1);
Bytes seipd(const SessionKey& key, const Bytes& plaintext, Mdc mdc = Mdc::kCorrect,
            Header header = Header::kNew);

// Plain CFB encryption with Botan's own mode (for cross-checks of the decryptor).
Bytes cfbEncrypt(uint8_t algorithm, const Bytes& key, const Bytes& iv, const Bytes& plaintext);

// ---- Public keys and session-key packets

// OpenPGP's RSA values: p < q, u = p^-1 mod q.
struct RsaKey {
  Bytes n, e, d, p, q, u;
};
// ElGamal over a fixed 1024-bit group: p, g, y = g^x mod p.
struct ElGamalKey {
  Bytes p, g, y, x;
};
// Keys generated from a fixed seed, cached per seed (same seed, same key).
const RsaKey& rsaKey(int seed, size_t bits = 1024);
const ElGamalKey& elGamalKey(int seed);

// PKCS#1 v1.5 encryption of `sessionData` to the key (random padding).
std::vector<Bytes> rsaEncrypt(const RsaKey& key, const Bytes& sessionData);
std::vector<Bytes> elGamalEncrypt(const ElGamalKey& key, const Bytes& sessionData);

// Public-Key Encrypted Session Key packet (tag 1, version 3) with the MPIs given.
Bytes pkesk(uint64_t keyID, uint8_t algorithm, const std::vector<Bytes>& mpis);
Bytes pkesk(uint64_t keyID, const RsaKey& key, const SessionKey& session, uint8_t algorithm = 1);
Bytes pkesk(uint64_t keyID, const ElGamalKey& key, const SessionKey& session,
            uint8_t algorithm = 16);
// Symmetric-Key Encrypted Session Key packet (tag 3), simple S2K, no encrypted key.
Bytes skesk(uint8_t algorithm = 7);

// Encodes a big-endian magnitude as an MPI (leading zero octets dropped).
Bytes mpi(const Bytes& magnitude);

// ---- Secret keys

// How the secret MPIs are protected (RFC 4880 5.5.3).
struct Protection {
  uint8_t usage = 0;   // 0 none, 254 SHA-1 check, 255 checksum, else the cipher (old form)
  uint8_t cipher = 0;  // for 254 and 255
  Bytes s2kSpecifier;  // for 254 and 255, as stored (type octet first)
  std::string passphrase;

  static Protection none() { return {}; }
  // Iterated and salted S2K (fixed salt, coded count 96).
  static Protection sha1Check(uint8_t cipher, const std::string& passphrase,
                              uint8_t hashAlgorithm = 2);
  static Protection checksum(uint8_t cipher, const std::string& passphrase,
                             const Bytes& s2kSpecifier);
  static Protection oldForm(uint8_t cipher, const std::string& passphrase);
};
// S2K specifiers for Protection: simple, salted, iterated (coded count).
Bytes s2kSimple(uint8_t hashAlgorithm);
Bytes s2kSalted(uint8_t hashAlgorithm);
Bytes s2kIterated(uint8_t hashAlgorithm, uint8_t codedCount = 96);

// A secret key as the key ring parser yields it, protected as asked (random IV). Version 3
// keys are RSA only and encrypt each MPI separately with CFB resynchronised between them.
openpgp::PGPSecretKey rsaSecretKey(const RsaKey& key, uint8_t version, const Protection& protection,
                                   uint8_t algorithm = 1);
openpgp::PGPSecretKey elGamalSecretKey(const ElGamalKey& key, const Protection& protection,
                                       uint8_t algorithm = 16);
// Sets the key ID from the public part (version 4: fingerprint; version 3: low 64 bits of n).
void setKeyID(openpgp::PGPSecretKey& key);
// The packet (tag 5, or 7 for a subkey) for a secret key.
Bytes secretKeyPacket(const openpgp::PGPSecretKey& key);
// The public key packet (tag 6, or 14 for a subkey) of a secret key.
Bytes publicKeyPacket(const openpgp::PGPSecretKey& key);
// A user ID packet (tag 13).
Bytes userID(const std::string& id);

// ---- Armour and mail

// RFC 4880 6.2 armour with CRC-24, 64 characters a line, lines ended with `lineEnd`.
std::string armor(const Bytes& data, const std::string& type = "MESSAGE",
                  const std::string& lineEnd = "\n");
// A PGP/MIME encrypted mail (RFC 3156) around an armoured message; header lines end in CR LF.
std::string pgpMime(const std::string& armored, const std::string& extraHeaders = "");

}  // namespace ornavel::pgp::test
