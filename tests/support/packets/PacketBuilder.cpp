/*
 * Assembles OpenPGP data from the inside out: a function builds a body, packet puts the tag and
 * length in front, and operator+ joins the results or supplies the body of an outer packet. For an
 * encrypted message, one SessionKey goes both to pkesk, which encrypts its sessionData, and to sed
 * or seipd, which encrypt the content with it. For secret keys, setKeyID and protect fill a
 * PGPSecretKey that secretKeyPacket and publicKeyPacket then write out. rsaKey and elGamalKey keep
 * their results in static caches.
 */
#include "support/packets/PacketBuilder.h"

#include <botan/base64.h>
#include <botan/bigint.h>
#include <botan/chacha_rng.h>
#include <botan/cipher_mode.h>
#include <botan/dl_group.h>
#include <botan/elgamal.h>
#include <botan/hash.h>
#include <botan/numthry.h>
#include <botan/pgp_s2k.h>
#include <botan/pubkey.h>
#include <botan/rsa.h>
#include <botan/system_rng.h>
#include <bzlib.h>
#include <zlib.h>

#include <map>
#include <stdexcept>

namespace ornavel::pgp::test {

namespace {

const char* cipherName(uint8_t algorithm) {
  switch (algorithm) {
    case 2:
      return "TripleDES";
    case 3:
      return "CAST-128";
    case 4:
      return "Blowfish";
    case 6:
      return "DES";
    case 7:
      return "AES-128";
    case 8:
      return "AES-192";
    case 9:
      return "AES-256";
    case 10:
      return "Twofish";
    default:
      throw std::invalid_argument("PacketBuilder: unknown cipher");
  }
}

size_t keyLength(uint8_t algorithm) {
  switch (algorithm) {
    case 2:
    case 8:
      return 24;
    case 6:
      return 8;
    case 9:
    case 10:
      return 32;
    default:
      return 16;
  }
}

size_t blockSize(uint8_t algorithm) {
  return algorithm >= 7 ? 16 : 8;
}

const char* hashName(uint8_t algorithm) {
  switch (algorithm) {
    case 1:
      return "MD5";
    case 2:
      return "SHA-160";
    case 3:
      return "RIPEMD-160";
    case 8:
      return "SHA-256";
    case 9:
      return "SHA-384";
    case 10:
      return "SHA-512";
    case 11:
      return "SHA-224";
    default:
      throw std::invalid_argument("PacketBuilder: unknown hash");
  }
}

Bytes randomBytes(size_t n) {
  Bytes out(n);
  Botan::system_rng().randomize(out.data(), n);
  return out;
}

Bytes sha1(const Bytes& data) {
  auto hash = Botan::HashFunction::create_or_throw("SHA-160");
  hash->update(data);
  const auto digest = hash->final();
  return Bytes(digest.begin(), digest.end());
}

void put16(Bytes& out, size_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void put32(Bytes& out, uint64_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<uint8_t>(v >> shift));
  }
}
void put64(Bytes& out, uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) {
    out.push_back(static_cast<uint8_t>(v >> shift));
  }
}

Bytes fromBigInt(const Botan::BigInt& v) {
  const auto encoded = Botan::BigInt::encode(v);
  return Bytes(encoded.begin(), encoded.end());
}
Botan::BigInt toBigInt(const Bytes& v) {
  return Botan::BigInt(v.data(), v.size());
}

uint16_t checksum16(const Bytes& data) {
  uint32_t sum = 0;
  for (uint8_t b : data) {
    sum += b;
  }
  return static_cast<uint16_t>(sum);
}

Bytes newLength(size_t length, bool fiveOctet) {
  Bytes out;
  if (!fiveOctet && length < 192) {
    out.push_back(static_cast<uint8_t>(length));
  } else if (!fiveOctet && length < 8384) {
    // Two-octet form, with 192 taken off because shorter lengths fit one octet. A length of 1000
    // gives 808 = 3 * 256 + 40, so the octets are 195 and 40. The largest, 8383, starts with 223,
    // just below the 224 where partial lengths begin.
    const size_t v = length - 192;
    out.push_back(static_cast<uint8_t>((v >> 8) + 192));
    out.push_back(static_cast<uint8_t>(v));
  } else {
    out.push_back(255);
    put32(out, length);
  }
  return out;
}

Bytes deriveKey(const Bytes& specifier, const std::string& passphrase, size_t length) {
  if (specifier.size() < 2) {
    throw std::invalid_argument("PacketBuilder: bad S2K");
  }
  size_t count = 0;
  const uint8_t* salt = nullptr;
  size_t saltLength = 0;
  // Types 1 and 3 keep eight salt octets at offsets 2 to 9, and type 3 has its coded count at
  // offset 10, so the caller must pass a full specifier of 10 or 11 octets.
  if (specifier[0] == 1 || specifier[0] == 3) {
    salt = specifier.data() + 2;
    saltLength = 8;
  }
  if (specifier[0] == 3) {
    // The coded count 96 decodes to 65536 octets to be hashed. For the other types count stays 0,
    // and salt and passphrase are hashed once.
    count = Botan::RFC4880_decode_count(specifier[10]);
  }
  Botan::RFC4880_S2K s2k(Botan::HashFunction::create_or_throw(hashName(specifier[1])).release(),
                         count);
  Bytes key(length);
  static const uint8_t kNone = 0;
  s2k.derive_key(key.data(), length, passphrase.data(), passphrase.size(), salt ? salt : &kNone,
                 saltLength);
  return key;
}

// setKeyID hashes the same octets that the key packets carry, so a change here also changes
// version 4 key IDs. Before version 4, a validity period in days follows the creation time.
Bytes publicBody(const openpgp::PGPSecretKey& key) {
  Bytes out{key.version};
  put32(out, key.creationTime);
  if (key.version < 4) {
    put16(out, key.validDays);
  }
  out.push_back(key.algorithm);
  for (const auto& m : key.publicMpis) {
    out = out + mpi(m);
  }
  return out;
}

// Encrypts the secret MPIs (given encoded, with bit counts) into the key's secret fields.
void protect(openpgp::PGPSecretKey& key, const std::vector<Bytes>& secretMpis,
             const Protection& protection) {
  key.s2kUsage = protection.usage;
  Bytes plain;
  for (const auto& m : secretMpis) {
    plain = plain + mpi(m);
  }
  if (protection.usage == 0) {
    put16(plain, checksum16(plain));
    key.secretData = plain;
    return;
  }
  // Usage 254 and 255 come with a cipher and specifier of their own. Any other non-zero usage is
  // itself the cipher id, and the key comes from simple S2K with MD5: usage 7 means AES-128 that
  // way. The stored specifier then stays empty, as the packet has no place for one.
  const bool specified = protection.usage >= 254;
  const uint8_t cipher = specified ? protection.cipher : protection.usage;
  key.symmetricAlgorithm = cipher;
  key.s2kSpecifier = specified ? protection.s2kSpecifier : Bytes{};
  const Bytes s2k = specified ? protection.s2kSpecifier : s2kSimple(1);
  const Bytes k = deriveKey(s2k, protection.passphrase, keyLength(cipher));
  key.iv = randomBytes(blockSize(cipher));
  if (key.version >= 4) {
    // The check covers the plain MPIs with their bit counts and is encrypted along with them, so
    // it has to be appended before cfbEncrypt: 20 octets of SHA-1 for usage 254, otherwise two of
    // checksum.
    if (protection.usage == 254) {
      plain = plain + sha1(plain);
    } else {
      put16(plain, checksum16(plain));
    }
    key.secretData = cfbEncrypt(cipher, k, key.iv, plain);
    return;
  }
  // RFC 4880 5.5.3, version 3: bit counts in clear, each magnitude encrypted on its own with
  // the register resynchronised to the last ciphertext block; the checksum in clear.
  const size_t bs = blockSize(cipher);
  // Holds the IV followed by the ciphertext so far, so its last block is the IV for the next
  // magnitude. Starting with key.iv serves the first MPI, and after a magnitude shorter than a
  // block the slice reaches back into earlier octets.
  Bytes stream = key.iv;
  Bytes out;
  size_t pos = 0;
  while (pos < plain.size()) {
    // The bit count rounded up to whole octets: 1024 bits give 128, 9 bits give 2. With the two
    // count octets, pos then advances by 130 or 4.
    const size_t length = ((static_cast<size_t>(plain[pos]) << 8 | plain[pos + 1]) + 7) / 8;
    const Bytes magnitude(plain.begin() + static_cast<std::ptrdiff_t>(pos + 2),
                          plain.begin() + static_cast<std::ptrdiff_t>(pos + 2 + length));
    const Bytes iv(stream.end() - static_cast<std::ptrdiff_t>(bs), stream.end());
    const Bytes c = cfbEncrypt(cipher, k, iv, magnitude);
    stream = stream + c;
    out.push_back(plain[pos]);
    out.push_back(plain[pos + 1]);
    out = out + c;
    pos += 2 + length;
  }
  put16(out, checksum16(plain));
  key.secretData = out;
}

}  // namespace

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes toBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// ---- Framing

Bytes packet(uint8_t tag, const Bytes& body, Header header, size_t chunk) {
  Bytes out;
  switch (header) {
    case Header::kNew:
    case Header::kNewFiveOctet:
      out.push_back(static_cast<uint8_t>(0xC0 | tag));
      out = out + newLength(body.size(), header == Header::kNewFiveOctet);
      return out + body;
    case Header::kNewPartial: {
      // chunk has to be a power of two, since only its exponent is written: 512 gives power 9 and
      // the octet 233. A body of 1300 becomes two pieces of 512 and a last one of 276, whose
      // length octets are 192 and 84. A body no longer than chunk gets no partial length, and one
      // of 1024 still ends in a definite piece of 512.
      int power = 0;
      while ((size_t{1} << power) < chunk) {
        ++power;
      }
      out.push_back(static_cast<uint8_t>(0xC0 | tag));
      size_t pos = 0;
      // RFC 4880 4.2.2.4: partial lengths, then a definite length for the last piece.
      while (body.size() - pos > chunk) {
        out.push_back(static_cast<uint8_t>(224 + power));
        out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(pos),
                   body.begin() + static_cast<std::ptrdiff_t>(pos + chunk));
        pos += chunk;
      }
      out = out + newLength(body.size() - pos, false);
      out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(pos), body.end());
      return out;
    }
    case Header::kOld: {
      // The old format has four bits for the tag, so it suits tags up to 15. The low two bits
      // choose the length form: tag 5 gives 0x94 for one octet, 0x95 for two and 0x96 for four.
      const uint8_t base = static_cast<uint8_t>(0x80 | (tag << 2));
      if (body.size() < 256) {
        out = {base, static_cast<uint8_t>(body.size())};
      } else if (body.size() < 65536) {
        out = {static_cast<uint8_t>(base | 1)};
        put16(out, body.size());
      } else {
        out = {static_cast<uint8_t>(base | 2)};
        put32(out, body.size());
      }
      return out + body;
    }
    case Header::kOldIndeterminate:
      out = {static_cast<uint8_t>(0x80 | (tag << 2) | 3)};
      return out + body;
  }
  return out;
}

// ---- Simple packets

Bytes literal(const Bytes& data, char format, const std::string& fileName, uint32_t date,
              Header header) {
  Bytes body{static_cast<uint8_t>(format), static_cast<uint8_t>(fileName.size())};
  body.insert(body.end(), fileName.begin(), fileName.end());
  put32(body, date);
  return packet(11, body + data, header);
}

Bytes literal(const std::string& text) {
  return literal(toBytes(text));
}

Bytes compress(uint8_t algorithm, const Bytes& data) {
  if (algorithm == 1 || algorithm == 2) {
    z_stream z{};
    // Negative window bits make zlib write raw deflate without header or trailer; 15 adds the zlib
    // wrapper.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, algorithm == 1 ? -15 : 15, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("deflateInit2");
    }
    // Sized for the worst case, so that one deflate call with Z_FINISH can take in all the data
    // and end the stream.
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) {
      throw std::runtime_error("deflate");
    }
    return out;
  }
  if (algorithm == 3) {
    Bytes out(data.size() + data.size() / 100 + 600);
    auto length = static_cast<unsigned int>(out.size());
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length,
                                 const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                                 static_cast<unsigned int>(data.size()), 9, 0, 0) != BZ_OK) {
      throw std::runtime_error("bzip2");
    }
    out.resize(length);
    return out;
  }
  return data;
}

Bytes compressed(uint8_t algorithm, const Bytes& inner, Header header) {
  return packet(8, Bytes{algorithm} + compress(algorithm, inner), header);
}

Bytes marker() {
  return packet(10, toBytes("PGP"));
}

Bytes onePassSignature(uint8_t signatureType, uint8_t hashAlgorithm, uint8_t publicKeyAlgorithm,
                       uint64_t keyID, uint8_t last) {
  Bytes body{3, signatureType, hashAlgorithm, publicKeyAlgorithm};
  put64(body, keyID);
  body.push_back(last);
  return packet(4, body);
}

Bytes signature(const Bytes& body) {
  return packet(2, body);
}

// ---- Symmetric encryption

SessionKey SessionKey::make(uint8_t algorithm, uint8_t seed) {
  SessionKey s;
  s.algorithm = algorithm;
  const size_t length = algorithm == 0 ? 16 : keyLength(algorithm);
  for (size_t i = 0; i < length; ++i) {
    // The octets rise in steps of 7 and wrap at 256: seed 1 gives 32, 39, 46 and so on, seed 2
    // starts at 63.
    s.key.push_back(static_cast<uint8_t>(seed * 31 + i * 7 + 1));
  }
  return s;
}

// The checksum covers the key alone, not the algorithm octet. AES-128 gives 1 + 16 + 2 = 19
// octets.
Bytes SessionKey::sessionData() const {
  Bytes out{algorithm};
  out = out + key;
  put16(out, checksum16(key));
  return out;
}

// CFB works as a stream, so the result is as long as the plaintext and needs no padding. The iv
// must be one full cipher block.
Bytes cfbEncrypt(uint8_t algorithm, const Bytes& key, const Bytes& iv, const Bytes& plaintext) {
  auto mode = Botan::Cipher_Mode::create_or_throw(std::string(cipherName(algorithm)) + "/CFB",
                                                  Botan::ENCRYPTION);
  mode->set_key(key.data(), key.size());
  mode->start(iv.data(), iv.size());
  Botan::secure_vector<uint8_t> buffer(plaintext.begin(), plaintext.end());
  mode->finish(buffer);
  return Bytes(buffer.begin(), buffer.end());
}

Bytes sedBody(const SessionKey& key, const Bytes& plaintext) {
  const size_t bs = blockSize(key.algorithm);
  Bytes prefix = randomBytes(bs);
  // Repeating the last two random octets lets a reader notice a wrong key early.
  prefix.push_back(prefix[bs - 2]);
  prefix.push_back(prefix[bs - 1]);
  // RFC 4880 13.9: the prefix in CFB from a zero IV, then a fresh CFB whose IV is the last
  // block of prefix ciphertext.
  const Bytes c1 = cfbEncrypt(key.algorithm, key.key, Bytes(bs, 0), prefix);
  // c1 is a block plus two octets, so skipping two leaves exactly one block: octets 2 to 17 of 18
  // with AES.
  const Bytes iv(c1.begin() + 2, c1.end());
  return c1 + cfbEncrypt(key.algorithm, key.key, iv, plaintext);
}

Bytes sed(const SessionKey& key, const Bytes& plaintext, Header header) {
  return packet(9, sedBody(key, plaintext), header);
}

Bytes seipdBody(const SessionKey& key, const Bytes& plaintext, Mdc mdc, uint8_t version) {
  const size_t bs = blockSize(key.algorithm);
  Bytes data = randomBytes(bs);
  data.push_back(data[bs - 2]);
  data.push_back(data[bs - 1]);
  data = data + plaintext;
  if (mdc != Mdc::kMissing) {
    // The hash takes in the random prefix, the plaintext and the two header octets of the code
    // packet. These are added for hashing here and written separately below, so kBadHeader can
    // change the written header while the digest stays right.
    Bytes hashed = data + Bytes{0xD3, 0x14};
    Bytes digest = sha1(hashed);
    if (mdc == Mdc::kWrong) {
      digest[7] ^= 0x10;
    }
    data = data + Bytes{0xD3, static_cast<uint8_t>(mdc == Mdc::kBadHeader ? 0x13 : 0x14)} + digest;
  }
  // One CFB run covers everything after the version octet, without the restart that sedBody makes.
  // With AES and a code packet, the body is 1 + 18 + 22 = 41 octets longer than the plaintext.
  return Bytes{version} + cfbEncrypt(key.algorithm, key.key, Bytes(bs, 0), data);
}

Bytes seipd(const SessionKey& key, const Bytes& plaintext, Mdc mdc, Header header) {
  return packet(18, seipdBody(key, plaintext, mdc), header);
}

// ---- Public keys

const RsaKey& rsaKey(int seed, size_t bits) {
  // References handed out earlier stay valid while the cache grows, because std::map does not move
  // its elements.
  static std::map<std::pair<int, size_t>, RsaKey> cache;
  auto found = cache.find({seed, bits});
  if (found != cache.end()) {
    return found->second;
  }
  // Only the low eight bits of seed reach the generator, so 1 and 257 give the same key. The
  // letter in the first octet keeps this random stream apart from that of elGamalKey for the same
  // seed.
  Botan::secure_vector<uint8_t> seedBytes(32, static_cast<uint8_t>(seed));
  seedBytes[0] = 'R';
  Botan::ChaCha_RNG rng(seedBytes);
  Botan::RSA_PrivateKey k(rng, bits);
  Botan::BigInt p = k.get_p();
  Botan::BigInt q = k.get_q();
  // This must come before u is computed, which is the inverse of the smaller prime modulo the
  // larger. The swap affects neither n nor d.
  if (p > q) {
    std::swap(p, q);
  }
  RsaKey out{fromBigInt(k.get_n()), fromBigInt(k.get_e()), fromBigInt(k.get_d()),
             fromBigInt(p),         fromBigInt(q),         fromBigInt(Botan::inverse_mod(p, q))};
  return cache.emplace(std::make_pair(seed, bits), out).first->second;
}

const ElGamalKey& elGamalKey(int seed) {
  static std::map<int, ElGamalKey> cache;
  auto found = cache.find(seed);
  if (found != cache.end()) {
    return found->second;
  }
  Botan::secure_vector<uint8_t> seedBytes(32, static_cast<uint8_t>(seed));
  seedBytes[0] = 'E';
  Botan::ChaCha_RNG rng(seedBytes);
  const Botan::DL_Group group("modp/ietf/1024");
  const Botan::BigInt x(rng, 256);
  const Botan::BigInt y = Botan::power_mod(group.get_g(), x, group.get_p());
  ElGamalKey out{fromBigInt(group.get_p()), fromBigInt(group.get_g()), fromBigInt(y),
                 fromBigInt(x)};
  return cache.emplace(seed, out).first->second;
}

std::vector<Bytes> rsaEncrypt(const RsaKey& key, const Bytes& sessionData) {
  Botan::RSA_PublicKey pub(toBigInt(key.n), toBigInt(key.e));
  Botan::PK_Encryptor_EME enc(pub, Botan::system_rng(), "PKCS1v15");
  const auto c = enc.encrypt(sessionData, Botan::system_rng());
  return {fromBigInt(Botan::BigInt(c.data(), c.size()))};
}

std::vector<Bytes> elGamalEncrypt(const ElGamalKey& key, const Bytes& sessionData) {
  Botan::ElGamal_PublicKey pub(Botan::DL_Group(toBigInt(key.p), toBigInt(key.g)), toBigInt(key.y));
  Botan::PK_Encryptor_EME enc(pub, Botan::system_rng(), "PKCS1v15");
  const auto c = enc.encrypt(sessionData, Botan::system_rng());
  // Botan returns both ElGamal values in one buffer, each padded to the size of p: 256 octets
  // split into 128 and 128 for the 1024-bit group.
  const size_t half = c.size() / 2;
  return {fromBigInt(Botan::BigInt(c.data(), half)),
          fromBigInt(Botan::BigInt(c.data() + half, half))};
}

Bytes mpi(const Bytes& magnitude) {
  size_t start = 0;
  while (start < magnitude.size() && magnitude[start] == 0) {
    ++start;
  }
  Bytes out;
  size_t bits = 0;
  if (start < magnitude.size()) {
    uint8_t top = magnitude[start];
    size_t topBits = 0;
    while (top != 0) {
      ++topBits;
      top = static_cast<uint8_t>(top >> 1);
    }
    // Counts from the highest set bit. For 00 01 FF, start is 1 and topBits is 1, so bits is 1 * 8
    // + 1 = 9 and the result is 00 09 01 FF. An empty or all-zero magnitude yields just 00 00.
    bits = (magnitude.size() - start - 1) * 8 + topBits;
  }
  put16(out, bits);
  out.insert(out.end(), magnitude.begin() + static_cast<std::ptrdiff_t>(start), magnitude.end());
  return out;
}

Bytes pkesk(uint64_t keyID, uint8_t algorithm, const std::vector<Bytes>& mpis) {
  Bytes body{3};
  put64(body, keyID);
  body.push_back(algorithm);
  for (const auto& m : mpis) {
    body = body + mpi(m);
  }
  return packet(1, body);
}

Bytes pkesk(uint64_t keyID, const RsaKey& key, const SessionKey& session, uint8_t algorithm) {
  return pkesk(keyID, algorithm, rsaEncrypt(key, session.sessionData()));
}

Bytes pkesk(uint64_t keyID, const ElGamalKey& key, const SessionKey& session, uint8_t algorithm) {
  return pkesk(keyID, algorithm, elGamalEncrypt(key, session.sessionData()));
}

Bytes skesk(uint8_t algorithm) {
  return packet(3, Bytes{4, algorithm, 0, 2});
}

// ---- Secret keys

Bytes s2kSimple(uint8_t hashAlgorithm) {
  return {0, hashAlgorithm};
}
Bytes s2kSalted(uint8_t hashAlgorithm) {
  return {1, hashAlgorithm, 1, 2, 3, 4, 5, 6, 7, 8};
}
Bytes s2kIterated(uint8_t hashAlgorithm, uint8_t codedCount) {
  return {3, hashAlgorithm, 8, 7, 6, 5, 4, 3, 2, 1, codedCount};
}

Protection Protection::sha1Check(uint8_t cipher, const std::string& passphrase,
                                 uint8_t hashAlgorithm) {
  return {254, cipher, s2kIterated(hashAlgorithm), passphrase};
}
Protection Protection::checksum(uint8_t cipher, const std::string& passphrase,
                                const Bytes& s2kSpecifier) {
  return {255, cipher, s2kSpecifier, passphrase};
}
Protection Protection::oldForm(uint8_t cipher, const std::string& passphrase) {
  // The cipher id goes into usage, where protect takes it for the old form; the cipher field is
  // not read then.
  return {cipher, 0, {}, passphrase};
}

void setKeyID(openpgp::PGPSecretKey& key) {
  uint64_t id = 0;
  if (key.version >= 4) {
    const Bytes body = publicBody(key);
    // A version 4 fingerprint is SHA-1 over 0x99, a two-octet length and the public body, and its
    // last eight octets form the ID. Version, creation time, algorithm and public MPIs must
    // therefore be set before this call.
    Bytes hashed{0x99};
    put16(hashed, body.size());
    const Bytes fingerprint = sha1(hashed + body);
    for (size_t i = 12; i < 20; ++i) {
      id = id << 8 | fingerprint[i];
    }
  } else {
    const Bytes& n = key.publicMpis.at(0);
    for (size_t i = n.size() >= 8 ? n.size() - 8 : 0; i < n.size(); ++i) {
      id = id << 8 | n[i];
    }
  }
  key.keyID = id;
}

openpgp::PGPSecretKey rsaSecretKey(const RsaKey& key, uint8_t version, const Protection& protection,
                                   uint8_t algorithm) {
  openpgp::PGPSecretKey k;
  k.version = version;
  // Part of the hashed public body, so a fixed value keeps version 4 key IDs the same from run to
  // run.
  k.creationTime = 0x5F000000;
  k.algorithm = algorithm;
  k.publicMpis = {key.n, key.e};
  setKeyID(k);
  protect(k, {key.d, key.p, key.q, key.u}, protection);
  return k;
}

openpgp::PGPSecretKey elGamalSecretKey(const ElGamalKey& key, const Protection& protection,
                                       uint8_t algorithm) {
  openpgp::PGPSecretKey k;
  k.version = 4;
  k.creationTime = 0x5F000000;
  k.algorithm = algorithm;
  k.publicMpis = {key.p, key.g, key.y};
  k.isSubkey = true;
  setKeyID(k);
  protect(k, {key.x}, protection);
  return k;
}

Bytes secretKeyPacket(const openpgp::PGPSecretKey& key) {
  Bytes body = publicBody(key);
  body.push_back(key.s2kUsage);
  // For an old-form key the usage octet already names the cipher, so the IV follows it directly.
  if (key.s2kUsage == 254 || key.s2kUsage == 255) {
    body.push_back(key.symmetricAlgorithm);
    body = body + key.s2kSpecifier;
  }
  body = body + key.iv + key.secretData;
  return packet(key.isSubkey ? 7 : 5, body, Header::kOld);
}

Bytes publicKeyPacket(const openpgp::PGPSecretKey& key) {
  return packet(key.isSubkey ? 14 : 6, publicBody(key), Header::kOld);
}

Bytes userID(const std::string& id) {
  return packet(13, toBytes(id), Header::kOld);
}

// ---- Armour and mail

std::string armor(const Bytes& data, const std::string& type, const std::string& lineEnd) {
  std::string out = "-----BEGIN PGP " + type + "-----" + lineEnd + lineEnd;
  const std::string b64 = Botan::base64_encode(data.data(), data.size());
  for (size_t i = 0; i < b64.size(); i += 64) {
    out += b64.substr(i, 64) + lineEnd;
  }
  // RFC 4880 6.1: CRC-24 of the data, init 0xB704CE, polynomial 0x1864CFB.
  uint32_t crc = 0xB704CE;
  // The CRC runs over the raw data, not the base64 text. Whenever a shift sets bit 24, the XOR
  // clears it again, so crc stays within 24 bits. Its three octets make four base64 characters
  // without padding; empty data leaves the initial value and gives =twTO.
  for (uint8_t b : data) {
    crc ^= static_cast<uint32_t>(b) << 16;
    for (int i = 0; i < 8; ++i) {
      crc <<= 1;
      if (crc & 0x1000000) {
        crc ^= 0x1864CFB;
      }
    }
  }
  const uint8_t crcBytes[3] = {static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 8),
                               static_cast<uint8_t>(crc)};
  out += "=" + Botan::base64_encode(crcBytes, 3) + lineEnd;
  out += "-----END PGP " + type + "-----" + lineEnd;
  return out;
}

std::string pgpMime(const std::string& armored, const std::string& extraHeaders) {
  // The equals sign in the boundary is why Content-Type has to quote it. extraHeaders is inserted
  // as it stands, so each of its lines must bring its own CR LF.
  const std::string boundary = "----=_Part_test_boundary";
  std::string m =
      "From: sender@example.org\r\n"
      "To: recipient@example.org\r\n"
      "Subject: test\r\n"
      "Message-ID: <test@example.org>\r\n" +
      extraHeaders +
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/encrypted; protocol=\"application/pgp-encrypted\";\r\n"
      "\tboundary=\"" +
      boundary + "\"\r\n\r\n";
  m += "--" + boundary + "\r\nContent-Type: application/pgp-encrypted\r\n\r\nVersion: 1\r\n\r\n";
  m += "--" + boundary + "\r\nContent-Type: application/octet-stream\r\n\r\n" + armored;
  // The CR LF before a boundary belongs to the boundary, so the armoured part keeps just the line
  // ends it came with.
  m += "\r\n--" + boundary + "--\r\n";
  return m;
}

}  // namespace ornavel::pgp::test
