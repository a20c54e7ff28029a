#include <new>

#include "filter/Decryptor.h"
#include "filter/Passphrase.h"
#include "filter/Run.h"
#include "openpgp/BcPBESecretKeyDecryptorBuilder.h"
#include "openpgp/BcPGPDigestCalculatorProvider.h"
#include "openpgp/BcPublicKeyDataDecryptorFactory.h"
#include "openpgp/PGPException.h"
#include "openpgp/PGPPrivateKey.h"

namespace ornavel::pgp {

namespace {

// One attempt: unlock the key, build the factory over it, open the data.
std::unique_ptr<openpgp::DecryptedDataStream> attempt(
    const openpgp::PGPSecretKey& key, openpgp::PGPPublicKeyEncryptedData& entry,
    const openpgp::PBESecretKeyDecryptor& decryptor) {
  std::unique_ptr<openpgp::PGPPrivateKey> privateKey = key.extractPrivateKey(decryptor);
  const openpgp::BcPublicKeyDataDecryptorFactory factory(privateKey.get());
  return entry.getDataStream(factory);
}

}  // namespace

bool Decryptor::chooseKey(Run& run) const {
  const openpgp::BcPGPDigestCalculatorProvider digests;
  std::unique_ptr<openpgp::PBESecretKeyDecryptor> decryptor;
  {
    const Passphrase passphrase = Passphrase::fromEnvironment();
    decryptor = openpgp::BcPBESecretKeyDecryptorBuilder(digests).build(passphrase.data(),
                                                                       passphrase.size());
  }

  // Pass 1: entries that name their recipient. The first ring holding the key decides, and its
  // attempt is not guarded.
  for (const auto& entry : run.list->getEncryptedDataObjects()) {
    auto* publicKeyEntry = dynamic_cast<openpgp::PGPPublicKeyEncryptedData*>(entry.get());
    if (publicKeyEntry == nullptr) {
      throw openpgp::PGPException("message encrypted to a password, which is not supported");
    }
    const uint64_t keyID = publicKeyEntry->getKeyID();
    if (keyID == 0) continue;
    for (const auto& ring : skrc->getKeyRings()) {
      if (const openpgp::PGPSecretKey* key = ring->getSecretKey(keyID)) {
        run.decrypted = attempt(*key, *publicKeyEntry, *decryptor);
        return true;
      }
    }
  }

  // Pass 2: hidden recipients, every key of every ring; a failing key is passed over.
  for (const auto& entry : run.list->getEncryptedDataObjects()) {
    auto* publicKeyEntry = dynamic_cast<openpgp::PGPPublicKeyEncryptedData*>(entry.get());
    if (publicKeyEntry == nullptr || publicKeyEntry->getKeyID() != 0) continue;
    for (const auto& ring : skrc->getKeyRings()) {
      for (const openpgp::PGPSecretKey& key : ring->getSecretKeys()) {
        try {
          run.decrypted = attempt(key, *publicKeyEntry, *decryptor);
          return true;
        } catch (const std::bad_alloc&) {
          throw;
        } catch (const std::exception&) {
          // Not this key: try the next.
        }
      }
    }
  }
  return false;
}

}  // namespace ornavel::pgp
