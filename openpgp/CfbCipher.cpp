/*
 * Decrypts in place in three stages: the rest of a block begun by an earlier call, whole blocks in
 * batches, then a partial tail whose keystream is kept for the next call. Ciphertext has to be
 * saved before the XOR overwrites it, because it is the cipher input for the following block.
 */
#include "openpgp/CfbCipher.h"

#include <algorithm>
#include <cstring>

namespace ornavel::pgp::openpgp {

namespace {

// Blocks per cipher call: large enough to amortise the call, small enough for the L1 cache.
constexpr size_t kBlocksPerCall = 256;

inline void xorInto(uint8_t* data, const uint8_t* mask, size_t length) {
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t a;
    uint64_t b;
    std::memcpy(&a, data + i, 8);
    std::memcpy(&b, mask + i, 8);
    a ^= b;
    std::memcpy(data + i, &a, 8);
  }
  for (; i < length; ++i) {
    data[i] = static_cast<uint8_t>(data[i] ^ mask[i]);
  }
}

}  // namespace

// m_blockSize is read from m_cipher and sizes the buffers, so the members must stay declared in
// this order. Starting m_position at m_blockSize makes the first octet begin a new block.
CfbCipher::CfbCipher(std::unique_ptr<BlockCipher> cipher, const uint8_t* iv)
    : m_cipher(std::move(cipher)),
      m_blockSize(m_cipher->blockSize()),
      m_previous(m_blockSize, 0),
      m_current(m_blockSize, 0),
      m_keystream(m_blockSize, 0),
      m_position(m_blockSize),
      m_scratch(m_blockSize * kBlocksPerCall) {
  if (iv != nullptr) {
    std::memcpy(m_previous.data(), iv, m_blockSize);
  }
}

CfbCipher::~CfbCipher() = default;

void CfbCipher::decryptBlocks(uint8_t* data, size_t blocks) {
  while (blocks > 0) {
    const size_t run = std::min(blocks, kBlocksPerCall);
    const size_t bytes = run * m_blockSize;
    // Keystream block i is E(C[i-1]); C[-1] is the register.
    std::memcpy(m_scratch.data(), m_previous.data(), m_blockSize);
    // With 16-octet blocks and a run of 3, the scratch holds the register and data octets 0 to 31,
    // while octets 32 to 47 become the next register. Both copies must precede the XOR.
    std::memcpy(m_scratch.data() + m_blockSize, data, bytes - m_blockSize);
    std::memcpy(m_previous.data(), data + bytes - m_blockSize, m_blockSize);
    m_cipher->encryptBlocks(m_scratch.data(), m_scratch.data(), run);
    xorInto(data, m_scratch.data(), bytes);
    data += bytes;
    blocks -= run;
  }
}

void CfbCipher::decrypt(uint8_t* data, size_t length) {
  // Finish the block under way.
  while (length > 0 && m_position < m_blockSize) {
    const size_t n = std::min(length, m_blockSize - m_position);
    std::memcpy(m_current.data() + m_position, data, n);
    xorInto(data, m_keystream.data() + m_position, n);
    m_position += n;
    data += n;
    length -= n;
    if (m_position == m_blockSize) {
      std::memcpy(m_previous.data(), m_current.data(), m_blockSize);
    }
  }
  const size_t blocks = length / m_blockSize;
  decryptBlocks(data, blocks);
  data += blocks * m_blockSize;
  length -= blocks * m_blockSize;
  // Octets left here mean that no block is under way, so the kept keystream can be replaced.
  if (length > 0) {
    m_cipher->encryptBlocks(m_previous.data(), m_keystream.data(), 1);
    std::memcpy(m_current.data(), data, length);
    xorInto(data, m_keystream.data(), length);
    m_position = length;
  }
}

void CfbCipher::resync() {
  if (m_position == m_blockSize) {
    return;
  }
  // Register = last blockSize ciphertext octets: the tail of the previous block, then the
  // octets of the block under way.
  const size_t have = m_position;
  // With 16-octet blocks and 2 octets into the current one, octets 2 to 15 move to the front and
  // the 2 new ones follow. The ranges overlap, hence memmove.
  std::memmove(m_previous.data(), m_previous.data() + have, m_blockSize - have);
  std::memcpy(m_previous.data() + (m_blockSize - have), m_current.data(), have);
  m_position = m_blockSize;
}

}  // namespace ornavel::pgp::openpgp
