#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "openpgp/CfbCipher.h"
#include "openpgp/Crypto.h"
#include "openpgp/PGPEncryptedData.h"

namespace ornavel::pgp::openpgp {

// The decrypted contents of a tag 9 or tag 18 packet, decrypting as it is read.
// Tag 9 (RFC 4880 5.7): random prefix, CFB resynchronisation, then the data.
// Tag 18 (RFC 4880 5.13): version octet, prefix and data in plain CFB; the last 22 decrypted
// octets (the modification detection code packet) are held back and checked by finish().
class CfbDecryptedDataStream final : public DecryptedDataStream {
 public:
  // Reads the version octet (tag 18) and the random prefix, and for tag 18 the 22 octets held
  // back; throws PGPException when the data is shorter or the version is not 1.
  CfbDecryptedDataStream(std::shared_ptr<EncryptedDataPacket> packet,
                         std::unique_ptr<CfbCipher> cipher);
  ~CfbDecryptedDataStream() override;

  size_t read(uint8_t* buffer, size_t length) override;
  void finish() override;

 private:
  static constexpr size_t kMdcLength = 22;  // 0xD3 0x14 and a SHA-1 hash
  // Decrypted octets held at once; block reads of this size keep the per-call costs small.
  static constexpr size_t kChunk = 32 * 1024;

  bool fill();

  std::shared_ptr<EncryptedDataPacket> m_packet;
  io::InputStream& m_body;
  std::unique_ptr<CfbCipher> m_cipher;
  bool m_protected;
  bool m_finished = false;
  // Tag 18 only: decrypted octets in [m_start, m_end), the last kMdcLength never handed out.
  SecureBytes m_buffer;
  size_t m_start = 0;
  size_t m_end = 0;
  bool m_bodyEnded = false;
  std::unique_ptr<Hash> m_hash;
};

}  // namespace ornavel::pgp::openpgp
