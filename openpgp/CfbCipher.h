#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "openpgp/Crypto.h"

namespace ornavel::pgp::openpgp {

// CFB decryption over a raw block cipher (RFC 4880 13.9), whole runs of blocks per call: the
// keystream of n blocks comes from one call of the cipher over the n previous ciphertext
// blocks. Lengths need not be multiples of the block size.
class CfbCipher final {
 public:
  // `iv` holds blockSize octets; null means an all-zero IV (encrypted data packets).
  CfbCipher(std::unique_ptr<BlockCipher> cipher, const uint8_t* iv);
  CfbCipher(const CfbCipher&) = delete;
  CfbCipher& operator=(const CfbCipher&) = delete;
  ~CfbCipher();

  size_t blockSize() const { return m_blockSize; }

  // Decrypts `length` octets in place, continuing where the last call stopped.
  void decrypt(uint8_t* data, size_t length);

  // Starts a fresh block with the last blockSize ciphertext octets as the register: the
  // OpenPGP CFB resynchronisation after the random prefix of tag 9 data (RFC 4880 13.9 step 6)
  // and between the MPIs of version 3 secret keys (RFC 4880 5.5.3). A no-op on a block
  // boundary.
  void resync();

 private:
  void decryptBlocks(uint8_t* data, size_t blocks);

  std::unique_ptr<BlockCipher> m_cipher;
  size_t m_blockSize;
  // The last full ciphertext block (or the IV), the ciphertext of the block under way, its
  // keystream, and how far into it we are (m_blockSize: no block under way).
  SecureBytes m_previous;
  SecureBytes m_current;
  SecureBytes m_keystream;
  size_t m_position;
  // Cipher input for runs of whole blocks.
  SecureBytes m_scratch;
};

}  // namespace ornavel::pgp::openpgp
