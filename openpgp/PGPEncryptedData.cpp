#include "openpgp/PGPEncryptedData.h"

#include <string>

#include "openpgp/BcPublicKeyDataDecryptorFactory.h"
#include "openpgp/CfbCipher.h"
#include "openpgp/CfbDecryptedDataStream.h"
#include "openpgp/Crypto.h"
#include "openpgp/PGPException.h"

namespace ornavel::pgp::openpgp {

namespace {

// Tag 9 data under symmetric algorithm 0: the packet's contents as they stand.
class StoredDataStream final : public DecryptedDataStream {
 public:
  explicit StoredDataStream(std::shared_ptr<EncryptedDataPacket> packet)
      : m_packet(std::move(packet)) {}

  size_t read(uint8_t* buffer, size_t length) override {
    return m_packet->body->read(buffer, length);
  }
  void finish() override { io::drain(*m_packet->body); }

 private:
  std::shared_ptr<EncryptedDataPacket> m_packet;
};

}  // namespace

std::unique_ptr<DecryptedDataStream> PGPPublicKeyEncryptedData::getDataStream(
    const BcPublicKeyDataDecryptorFactory& factory) {
  if (!m_data || !m_data->body || (m_data->tag != 9 && m_data->tag != 18)) {
    throw PGPException("no encrypted data packet after the session key packets");
  }
  const bool integrityProtected = m_data->tag == 18;
  const SecureBytes session = factory.recoverSessionData(algorithm, encryptedSessionKey);

  // RFC 4880 5.1: symmetric algorithm octet, the key, a checksum of the key octets mod 65536.
  // Every check here fails with one message, so a sender cannot tell which failed.
  const char* failure = BcPublicKeyDataDecryptorFactory::kSessionKeyFailure;
  if (session.size() < 3) {
    throw PGPException(failure);
  }
  const uint8_t symmetric = session[0];
  const size_t keyLength = session.size() - 3;
  const uint8_t* key = session.data() + 1;
  uint32_t sum = 0;
  for (size_t i = 0; i < keyLength; ++i) {
    sum += key[i];
  }
  const uint16_t stored =
      static_cast<uint16_t>(session[1 + keyLength] << 8 | session[2 + keyLength]);
  if (static_cast<uint16_t>(sum) != stored) {
    throw PGPException(failure);
  }
  if (symmetric == kPlaintext) {
    // Without a cipher there is no prefix and no code to check: acceptable only unprotected.
    if (integrityProtected) {
      throw PGPException(failure);
    }
    return std::make_unique<StoredDataStream>(m_data);
  }
  if (BlockCipher::keyLengthOf(symmetric) != keyLength || keyLength == 0) {
    throw PGPException(failure);
  }
  // Tag 9 data can be forged from integrity-protected data by stripping its code; it is
  // accepted only under the 64-bit ciphers of old mail, which never had the code.
  if (!integrityProtected && BlockCipher::blockSizeOf(symmetric) != 8) {
    throw PGPException(
        "integrity protection required for data encrypted with symmetric algorithm " +
        std::to_string(symmetric));
  }
  auto cfb = std::make_unique<CfbCipher>(std::make_unique<BlockCipher>(symmetric, key, keyLength),
                                         nullptr);
  return std::make_unique<CfbDecryptedDataStream>(m_data, std::move(cfb));
}

}  // namespace ornavel::pgp::openpgp
