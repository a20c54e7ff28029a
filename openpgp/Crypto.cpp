#include "openpgp/Crypto.h"

#include <botan/bigint.h>
#include <botan/block_cipher.h>
#include <botan/der_enc.h>
#include <botan/divide.h>
#include <botan/dl_group.h>
#include <botan/elgamal.h>
#include <botan/hash.h>
#include <botan/pgp_s2k.h>
#include <botan/pubkey.h>
#include <botan/rsa.h>
#include <botan/system_rng.h>
#include <pthread.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "openpgp/PGPException.h"

namespace ornavel::pgp::openpgp {

namespace {

const char* hashName(uint8_t algorithm) {
  switch (algorithm) {
    case kMd5:
      return "MD5";
    case kSha1:
      return "SHA-160";
    case kRipemd160:
      return "RIPEMD-160";
    case kSha256:
      return "SHA-256";
    case kSha384:
      return "SHA-384";
    case kSha512:
      return "SHA-512";
    case kSha224:
      return "SHA-224";
    default:
      return nullptr;
  }
}

struct CipherInfo {
  const char* name;
  size_t keyLength;
  size_t blockSize;
};

// RFC 4880 9.2; Blowfish and CAST5 take 128-bit keys, Twofish 256-bit ones.
const CipherInfo* cipherInfo(uint8_t algorithm) {
  static const CipherInfo kTripleDesInfo{"TripleDES", 24, 8};
  static const CipherInfo kCast5Info{"CAST-128", 16, 8};
  static const CipherInfo kBlowfishInfo{"Blowfish", 16, 8};
  static const CipherInfo kDesInfo{"DES", 8, 8};
  static const CipherInfo kAes128Info{"AES-128", 16, 16};
  static const CipherInfo kAes192Info{"AES-192", 24, 16};
  static const CipherInfo kAes256Info{"AES-256", 32, 16};
  static const CipherInfo kTwofishInfo{"Twofish", 32, 16};
  switch (algorithm) {
    case kTripleDes:
      return &kTripleDesInfo;
    case kCast5:
      return &kCast5Info;
    case kBlowfish:
      return &kBlowfishInfo;
    case kDes:
      return &kDesInfo;
    case kAes128:
      return &kAes128Info;
    case kAes192:
      return &kAes192Info;
    case kAes256:
      return &kAes256Info;
    case kTwofish:
      return &kTwofishInfo;
    default:
      return nullptr;
  }
}

std::unique_ptr<Botan::HashFunction> makeHash(uint8_t algorithm) {
  const char* name = hashName(algorithm);
  if (name == nullptr) {
    throw PGPException("unsupported hash algorithm " + std::to_string(algorithm));
  }
  auto hash = Botan::HashFunction::create(name);
  if (!hash) {
    throw PGPException(std::string("hash algorithm not available: ") + name);
  }
  return hash;
}

Botan::BigInt toBigInt(const uint8_t* data, size_t length) {
  return Botan::BigInt(data, length);
}

}  // namespace

std::array<uint8_t, 20> sha1(const uint8_t* data, size_t length) {
  auto hash = makeHash(kSha1);
  hash->update(data, length);
  std::array<uint8_t, 20> out{};
  hash->final(out.data());
  return out;
}

// ---- Hash

struct Hash::Impl {
  std::unique_ptr<Botan::HashFunction> hash;
};

Hash::Hash(uint8_t algorithm) : m_impl(new Impl{makeHash(algorithm)}) {}
Hash::~Hash() = default;

bool Hash::isSupported(uint8_t algorithm) {
  return hashName(algorithm) != nullptr;
}

size_t Hash::outputLength() const {
  return m_impl->hash->output_length();
}

void Hash::update(const uint8_t* data, size_t length) {
  m_impl->hash->update(data, length);
}

void Hash::final(uint8_t* out) {
  m_impl->hash->final(out);
}

std::vector<uint8_t> Hash::final() {
  std::vector<uint8_t> out(outputLength());
  m_impl->hash->final(out.data());
  return out;
}

// ---- BlockCipher

struct BlockCipher::Impl {
  std::unique_ptr<Botan::BlockCipher> cipher;
};

BlockCipher::BlockCipher(uint8_t algorithm, const uint8_t* key, size_t keyLength)
    : m_algorithm(algorithm), m_blockSize(0) {
  const CipherInfo* info = cipherInfo(algorithm);
  if (info == nullptr) {
    throw PGPException("unsupported symmetric algorithm " + std::to_string(algorithm));
  }
  if (keyLength != info->keyLength) {
    throw PGPException("wrong key length for symmetric algorithm " + std::to_string(algorithm));
  }
  auto cipher = Botan::BlockCipher::create(info->name);
  if (!cipher) {
    throw PGPException(std::string("cipher not available: ") + info->name);
  }
  cipher->set_key(key, keyLength);
  m_blockSize = cipher->block_size();
  m_impl.reset(new Impl{std::move(cipher)});
}

BlockCipher::~BlockCipher() = default;

bool BlockCipher::isSupported(uint8_t algorithm) {
  return cipherInfo(algorithm) != nullptr;
}

size_t BlockCipher::keyLengthOf(uint8_t algorithm) {
  const CipherInfo* info = cipherInfo(algorithm);
  return info == nullptr ? 0 : info->keyLength;
}

size_t BlockCipher::blockSizeOf(uint8_t algorithm) {
  const CipherInfo* info = cipherInfo(algorithm);
  return info == nullptr ? 0 : info->blockSize;
}

void BlockCipher::encryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const {
  m_impl->cipher->encrypt_n(in, out, blocks);
}

// ---- String-to-key

SecureBytes stringToKey(uint8_t hashAlgorithm, const uint8_t* salt, size_t saltLength, size_t count,
                        const uint8_t* passphrase, size_t passphraseLength, size_t keyLength) {
  SecureBytes key(keyLength);
  // The library hashes max(count, salt + pass phrase) octets, which is RFC 4880 3.7.1.3's rule
  // and, with count 0, the simple and salted forms.
  Botan::RFC4880_S2K s2k(makeHash(hashAlgorithm).release(), count);
  static const uint8_t kNoSalt = 0;
  s2k.derive_key(key.data(), key.size(), reinterpret_cast<const char*>(passphrase),
                 passphraseLength, saltLength == 0 ? &kNoSalt : salt, saltLength);
  return key;
}

size_t decodeS2kCount(uint8_t coded) {
  return Botan::RFC4880_decode_count(coded);
}

// ---- Public-key decryption

namespace {

// Botan 2 runs the two CRT halves of an RSA private-key operation on a process-wide thread pool
// that it creates on first use: a thread per CPU, each reserving RLIMIT_STACK (8 MiB) of address
// space. Under a memory limit (ulimit -v) a thread that cannot be created makes the pool's
// constructor abort the process or hang. So the pool is the smallest Botan makes (two threads;
// an explicit BOTAN_THREAD_POOL_SIZE is kept), on stacks the arithmetic needs, set up before
// the first RSA operation.
constexpr size_t kWorkerStackSize = 256 * 1024;

void limitThreadPool() {
  static const bool limited = [] {
    ::setenv("BOTAN_THREAD_POOL_SIZE", "2", 0);
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) == 0) {
      pthread_attr_setstacksize(&attributes, kWorkerStackSize);
      pthread_setattr_default_np(&attributes);
      pthread_attr_destroy(&attributes);
    }
    return true;
  }();
  (void)limited;
}

}  // namespace

struct DecryptionKey::Impl {
  std::unique_ptr<Botan::Private_Key> key;
  bool rsa = false;
  size_t elGamalModulusBytes = 0;
};

DecryptionKey::DecryptionKey(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
DecryptionKey::~DecryptionKey() = default;

std::unique_ptr<DecryptionKey> DecryptionKey::rsa(const std::vector<uint8_t>& n,
                                                  const std::vector<uint8_t>& e,
                                                  const SecureBytes& d, const SecureBytes& p,
                                                  const SecureBytes& q, const SecureBytes& u) {
  try {
    const auto bn = toBigInt(n.data(), n.size());
    const auto be = toBigInt(e.data(), e.size());
    const Botan::BigInt bd(d.data(), d.size());
    const Botan::BigInt bp(p.data(), p.size());
    const Botan::BigInt bq(q.data(), q.size());
    const Botan::BigInt bu(u.data(), u.size());
    // The library trusts its inputs; values that do not make a key would give wrong results
    // (or fail deep inside) rather than a clear error.
    if (bp <= 1 || bq <= 1 || bp.is_even() || bq.is_even() || be <= 1 || bd <= 1 || bu <= 0 ||
        bu >= bq || bp * bq != bn) {
      throw PGPException("invalid RSA secret key");
    }
    // Built from a PKCS#1 RSAPrivateKey with every CRT value given, the library computes none
    // itself: its coefficient q'^-1 mod p' is OpenPGP's u with the primes swapped (p' = q,
    // q' = p). A u that does not fit the primes fails the library's check of every result
    // against the public key, so no wrong value ever leaves a decryption.
    const Botan::BigInt& primeP = bq;
    const Botan::BigInt& primeQ = bp;
    const Botan::secure_vector<uint8_t> encoded = Botan::DER_Encoder()
                                                      .start_cons(Botan::SEQUENCE)
                                                      .encode(size_t{0})
                                                      .encode(bn)
                                                      .encode(be)
                                                      .encode(bd)
                                                      .encode(primeP)
                                                      .encode(primeQ)
                                                      .encode(Botan::ct_modulo(bd, primeP - 1))
                                                      .encode(Botan::ct_modulo(bd, primeQ - 1))
                                                      .encode(bu)
                                                      .end_cons()
                                                      .get_contents();
    std::unique_ptr<Impl> impl(new Impl);
    impl->key.reset(new Botan::RSA_PrivateKey(Botan::AlgorithmIdentifier(), encoded));
    impl->rsa = true;
    return std::unique_ptr<DecryptionKey>(new DecryptionKey(std::move(impl)));
  } catch (const PGPException&) {
    throw;
  } catch (const std::exception&) {
    throw PGPException("invalid RSA secret key");
  }
}

std::unique_ptr<DecryptionKey> DecryptionKey::elGamal(const std::vector<uint8_t>& p,
                                                      const std::vector<uint8_t>& g,
                                                      const SecureBytes& x) {
  try {
    const auto bp = toBigInt(p.data(), p.size());
    const auto bg = toBigInt(g.data(), g.size());
    const Botan::BigInt bx(x.data(), x.size());
    if (bp <= 3 || bp.is_even() || bg <= 1 || bg >= bp || bx <= 0 || bx >= bp) {
      throw PGPException("invalid ElGamal secret key");
    }
    // GnuPG's ElGamal primes come without the subgroup order: the (p, g) group has q unknown.
    Botan::DL_Group group(bp, bg);
    std::unique_ptr<Impl> impl(new Impl);
    impl->key.reset(new Botan::ElGamal_PrivateKey(Botan::system_rng(), group, bx));
    impl->elGamalModulusBytes = bp.bytes();
    return std::unique_ptr<DecryptionKey>(new DecryptionKey(std::move(impl)));
  } catch (const PGPException&) {
    throw;
  } catch (const std::exception&) {
    throw PGPException("invalid ElGamal secret key");
  }
}

bool DecryptionKey::isRsa() const {
  return m_impl->rsa;
}

SecureBytes DecryptionKey::decryptPkcs1(const std::vector<std::vector<uint8_t>>& values,
                                        const char* failureMessage) const {
  try {
    std::vector<uint8_t> ciphertext;
    if (m_impl->rsa) {
      if (values.size() != 1) {
        throw PGPException(failureMessage);
      }
      ciphertext = values[0];
    } else {
      // The library takes a and b each padded to the length of p.
      const size_t width = m_impl->elGamalModulusBytes;
      if (values.size() != 2 || values[0].size() > width || values[1].size() > width) {
        throw PGPException(failureMessage);
      }
      ciphertext.assign(2 * width, 0);
      std::copy(values[0].begin(), values[0].end(),
                ciphertext.begin() + static_cast<std::ptrdiff_t>(width - values[0].size()));
      std::copy(values[1].begin(), values[1].end(),
                ciphertext.begin() + static_cast<std::ptrdiff_t>(2 * width - values[1].size()));
    }
    if (m_impl->rsa) limitThreadPool();
    Botan::PK_Decryptor_EME decryptor(*m_impl->key, Botan::system_rng(), "PKCS1v15");
    return decryptor.decrypt(ciphertext.data(), ciphertext.size());
  } catch (const std::bad_alloc&) {
    throw;  // main reports it as memory running out
  } catch (const std::exception&) {
    // One message for every cause: the caller must not learn which check failed.
    throw PGPException(failureMessage);
  }
}

void randomBytes(uint8_t* out, size_t length) {
  Botan::system_rng().randomize(out, length);
}

}  // namespace ornavel::pgp::openpgp
