#include "openpgp/PGPSecretKey.h"

#include <optional>
#include <string>

#include "openpgp/CfbCipher.h"
#include "openpgp/Crypto.h"
#include "openpgp/PBESecretKeyDecryptor.h"
#include "openpgp/PGPException.h"
#include "openpgp/PGPPrivateKey.h"
#include "openpgp/S2K.h"

namespace ornavel::pgp::openpgp {

namespace {

constexpr uint8_t kUsageSha1 = 254;
constexpr uint8_t kUsageChecksum = 255;
constexpr size_t kSha1Length = 20;

const char kChecksumMismatch[] = "secret key checksum mismatch";
const char kMalformed[] = "malformed secret key material";

// Secret MPIs of each algorithm (RFC 4880 5.5.3): RSA d, p, q, u; DSA x; ElGamal x.
size_t secretMpiCount(uint8_t algorithm) {
  switch (algorithm) {
    case kRsaGeneral:
    case kRsaEncryptOnly:
    case kRsaSignOnly:
      return 4;
    case kDsa:
    case kElGamalEncryptOnly:
    case kElGamalGeneral:
      return 1;
    default:
      throw PGPException("unsupported public key algorithm for a private key: " +
                         std::to_string(algorithm));
  }
}

uint16_t checksum16(const uint8_t* data, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; ++i) {
    sum += data[i];
  }
  return static_cast<uint16_t>(sum);
}

// The magnitude length of the MPI whose 2-octet bit count starts at `pos`, or throws when the
// MPI does not fit in `size`.
size_t mpiLength(const SecureBytes& data, size_t pos, size_t size) {
  if (size - pos < 2) {
    throw PGPException(kMalformed);
  }
  const size_t bits = static_cast<size_t>(data[pos]) << 8 | data[pos + 1];
  const size_t length = (bits + 7) / 8;
  if (size - pos - 2 < length) {
    throw PGPException(kMalformed);
  }
  return length;
}

std::vector<SecureBytes> readMpis(const SecureBytes& data, size_t count) {
  std::vector<SecureBytes> mpis;
  size_t pos = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t length = mpiLength(data, pos, data.size());
    const auto* begin = data.data() + pos + 2;
    mpis.emplace_back(begin, begin + length);
    pos += 2 + length;
  }
  return mpis;
}

// RFC 4880 5.5.3, version 4: the whole secret area is encrypted, with a SHA-1 hash (usage 254)
// or a two-octet checksum after the MPIs. Returns the MPIs alone.
SecureBytes decryptVersion4(CfbCipher& cfb, const std::vector<uint8_t>& secretData, uint8_t usage,
                            const BcPGPDigestCalculatorProvider& digests) {
  SecureBytes plain(secretData.begin(), secretData.end());
  cfb.decrypt(plain.data(), plain.size());
  if (usage == kUsageSha1) {
    if (plain.size() < kSha1Length) {
      throw PGPException(kChecksumMismatch);
    }
    const size_t length = plain.size() - kSha1Length;
    auto hash = digests.get(kSha1);
    hash->update(plain.data(), length);
    const std::vector<uint8_t> digest = hash->final();
    uint8_t difference = 0;
    for (size_t i = 0; i < kSha1Length; ++i) {
      difference = static_cast<uint8_t>(difference | (digest[i] ^ plain[length + i]));
    }
    if (difference != 0) {
      throw PGPException(kChecksumMismatch);
    }
    plain.resize(length);
  } else {
    if (plain.size() < 2) {
      throw PGPException(kChecksumMismatch);
    }
    const size_t length = plain.size() - 2;
    const uint16_t stored = static_cast<uint16_t>(plain[length] << 8 | plain[length + 1]);
    if (checksum16(plain.data(), length) != stored) {
      throw PGPException(kChecksumMismatch);
    }
    plain.resize(length);
  }
  return plain;
}

// RFC 4880 5.5.3, version 3: only each MPI's magnitude is encrypted, its bit count and the
// final checksum are in the clear, and CFB is resynchronised before each MPI (as GnuPG does:
// the register becomes the last block of ciphertext). The checksum covers the plain MPIs,
// bit counts included.
SecureBytes decryptVersion3(CfbCipher& cfb, const std::vector<uint8_t>& secretData,
                            size_t mpiCount) {
  SecureBytes plain(secretData.begin(), secretData.end());
  size_t pos = 0;
  for (size_t i = 0; i < mpiCount; ++i) {
    const size_t length = mpiLength(plain, pos, plain.size());
    cfb.resync();
    cfb.decrypt(plain.data() + pos + 2, length);
    pos += 2 + length;
  }
  if (plain.size() - pos < 2) {
    throw PGPException(kMalformed);
  }
  const uint16_t stored = static_cast<uint16_t>(plain[pos] << 8 | plain[pos + 1]);
  if (checksum16(plain.data(), pos) != stored) {
    throw PGPException(kChecksumMismatch);
  }
  plain.resize(pos);
  return plain;
}

}  // namespace

std::unique_ptr<PGPPrivateKey> PGPSecretKey::extractPrivateKey(
    const PBESecretKeyDecryptor& decryptor) const {
  if (secretData.empty()) {
    return nullptr;
  }
  const bool specified = s2kUsage == kUsageSha1 || s2kUsage == kUsageChecksum;
  std::optional<S2K> s2k;
  if (specified) {
    s2k = S2K::parse(s2kSpecifier);
    if (s2k->getType() == S2K::kGnuDummy) {
      return nullptr;
    }
  }
  const size_t mpiCount = secretMpiCount(algorithm);

  SecureBytes plain;
  if (s2kUsage == 0) {
    // Stored without protection: taken as it stands, the trailing checksum unread.
    plain.assign(secretData.begin(), secretData.end());
  } else {
    // The old form names the cipher in the usage octet and implies simple S2K with MD5.
    const uint8_t cipherId = specified ? symmetricAlgorithm : s2kUsage;
    const SecureBytes key =
        decryptor.makeKeyFromPassPhrase(cipherId, specified ? *s2k : S2K::simpleMd5());
    auto cipher = std::make_unique<BlockCipher>(cipherId, key.data(), key.size());
    if (iv.size() != cipher->blockSize()) {
      throw PGPException("malformed secret key: IV length does not fit the cipher");
    }
    CfbCipher cfb(std::move(cipher), iv.data());
    if (version >= 4) {
      plain = decryptVersion4(cfb, secretData, s2kUsage, decryptor.getDigestCalculatorProvider());
    } else {
      if (s2kUsage == kUsageSha1) {
        throw PGPException("unsupported protection of a version 3 secret key");
      }
      plain = decryptVersion3(cfb, secretData, mpiCount);
    }
  }

  std::vector<SecureBytes> secret = readMpis(plain, mpiCount);
  std::unique_ptr<DecryptionKey> key;
  switch (algorithm) {
    case kRsaGeneral:
    case kRsaEncryptOnly:
    case kRsaSignOnly:
      if (publicMpis.size() < 2) {
        throw PGPException("malformed RSA public key");
      }
      key = DecryptionKey::rsa(publicMpis[0], publicMpis[1], secret[0], secret[1], secret[2],
                               secret[3]);
      break;
    case kElGamalEncryptOnly:
    case kElGamalGeneral:
      if (publicMpis.size() < 2) {
        throw PGPException("malformed ElGamal public key");
      }
      key = DecryptionKey::elGamal(publicMpis[0], publicMpis[1], secret[0]);
      break;
    default:
      break;  // DSA signs only; its x is kept.
  }
  return std::make_unique<PGPPrivateKey>(keyID, algorithm, std::move(key), std::move(secret));
}

}  // namespace ornavel::pgp::openpgp
