/*
 * Turns the encrypted integers of a session-key entry into unpadded session data: the algorithm id
 * is first sorted into RSA or ElGamal, then matched against the key held, which does the
 * decryption.
 */
#include "openpgp/BcPublicKeyDataDecryptorFactory.h"

#include <string>

#include "openpgp/PGPException.h"

namespace ornavel::pgp::openpgp {

SecureBytes BcPublicKeyDataDecryptorFactory::recoverSessionData(
    uint8_t keyAlgorithm, const std::vector<Mpi>& encrypted) const {
  bool rsa = false;
  switch (keyAlgorithm) {
    case kRsaGeneral:
    case kRsaEncryptOnly:
      rsa = true;
      break;
    case kElGamalEncryptOnly:
    case kElGamalGeneral:
      break;
    default:
      throw PGPException("unsupported public key algorithm for a session key: " +
                         std::to_string(keyAlgorithm));
  }
  if (m_key == nullptr) {
    throw PGPException("no secret key material to decrypt the session key");
  }
  const DecryptionKey* key = m_key->getDecryptionKey();
  // A key of the other family gives the same message as a failed decryption, so the two look
  // alike.
  if (key == nullptr || key->isRsa() != rsa) {
    throw PGPException(kSessionKeyFailure);
  }
  return key->decryptPkcs1(encrypted, kSessionKeyFailure);
}

}  // namespace ornavel::pgp::openpgp
