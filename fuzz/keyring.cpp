// The secret key ring loader over arbitrary bytes; keys stored without protection, or with a
// cheap S2K, are also unlocked with the empty pass phrase, which parses their secret MPIs.

#include "io/ByteArrayInputStream.h"
#include "io/Exception.h"
#include "openpgp/BcPBESecretKeyDecryptorBuilder.h"
#include "openpgp/BcPGPDigestCalculatorProvider.h"
#include "openpgp/PGPPrivateKey.h"
#include "openpgp/PGPSecretKeyRingCollection.h"

using namespace ornavel::pgp;

namespace {

// RFC 4880 3.7.1.3: an iterated S2K's count octet; above 96 (65,536 octets) hashing alone would
// make every input slow.
bool cheapToUnlock(const openpgp::PGPSecretKey& key) {
  const auto& s2k = key.s2kSpecifier;
  return !(s2k.size() >= 11 && s2k[0] == 3 && s2k[10] > 96);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const openpgp::BcPGPDigestCalculatorProvider digests;
  static const auto decryptor = openpgp::BcPBESecretKeyDecryptorBuilder(digests).build(nullptr, 0);
  try {
    io::ByteArrayInputStream in(data, size);
    const openpgp::PGPSecretKeyRingCollection rings(in);
    for (const auto& ring : rings.getKeyRings()) {
      for (const auto& key : ring->getSecretKeys()) {
        if (!cheapToUnlock(key)) continue;
        try {
          (void)key.extractPrivateKey(*decryptor);
        } catch (const io::Exception&) {
        }
      }
    }
  } catch (const io::Exception&) {
  }
  return 0;
}
