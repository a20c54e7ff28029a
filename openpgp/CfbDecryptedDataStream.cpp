/*
 * Decrypts an encrypted packet body on demand. Tag 9 data goes straight into the caller's buffer;
 * tag 18 data passes through m_buffer, so that its trailing hash packet can be kept from the
 * caller. The hash covers the prefix and whatever read() hands out, and finish() reads the
 * remainder before comparing. Until finish() has returned, tag 18 data already handed out is
 * unverified.
 */
#include "openpgp/CfbDecryptedDataStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "openpgp/PGPException.h"

namespace ornavel::pgp::openpgp {

namespace {

void readExactly(io::InputStream& in, uint8_t* buffer, size_t length) {
  if (io::readFully(in, buffer, length) != length) {
    throw PGPException("encrypted data too short");
  }
}

}  // namespace

// m_body refers into the packet, which m_packet keeps alive. The parameter has been moved from by
// then, so m_packet must be initialised first.
CfbDecryptedDataStream::CfbDecryptedDataStream(std::shared_ptr<EncryptedDataPacket> packet,
                                               std::unique_ptr<CfbCipher> cipher)
    : m_packet(std::move(packet)),
      m_body(*m_packet->body),
      m_cipher(std::move(cipher)),
      m_protected(m_packet->tag == 18) {
  if (m_protected) {
    uint8_t version = 0;
    readExactly(m_body, &version, 1);
    if (version != 1) {
      throw PGPException("unsupported encrypted data version " + std::to_string(version));
    }
    m_hash.reset(new Hash(kSha1));
  }
  // RFC 4880 5.7: blockSize random octets, the last two repeated. The repetition is not
  // checked: a failure there would be an oracle on the session key (RFC 4880 14).
  const size_t prefixLength = m_cipher->blockSize() + 2;
  SecureBytes prefix(prefixLength);
  readExactly(m_body, prefix.data(), prefixLength);
  m_cipher->decrypt(prefix.data(), prefixLength);
  if (m_protected) {
    m_hash->update(prefix.data(), prefixLength);
    m_buffer.resize(kChunk + kMdcLength);
    readExactly(m_body, m_buffer.data(), kMdcLength);
    m_cipher->decrypt(m_buffer.data(), kMdcLength);
    m_end = kMdcLength;
  } else {
    // The prefix ends two octets into a block, and tag 9 data starts a new block there; tag 18
    // carries on without a break.
    m_cipher->resync();
  }
}

CfbDecryptedDataStream::~CfbDecryptedDataStream() = default;

// Tag 18: decrypts the next run into the buffer; false once the body has ended.
bool CfbDecryptedDataStream::fill() {
  if (m_bodyEnded) {
    return false;
  }
  // read() calls this with at most kMdcLength octets held, so after the move at least kChunk
  // octets are free and a read of 0 can only mean the end.
  const size_t held = m_end - m_start;
  std::memmove(m_buffer.data(), m_buffer.data() + m_start, held);
  m_start = 0;
  m_end = held;
  const size_t n = m_body.read(m_buffer.data() + m_end, m_buffer.size() - m_end);
  if (n == 0) {
    m_bodyEnded = true;
    return false;
  }
  m_cipher->decrypt(m_buffer.data() + m_end, n);
  m_end += n;
  return true;
}

size_t CfbDecryptedDataStream::read(uint8_t* buffer, size_t length) {
  if (length == 0) {
    return 0;
  }
  if (!m_protected) {
    const size_t n = m_body.read(buffer, length);
    m_cipher->decrypt(buffer, n);
    return n;
  }
  // A short read may add too little, hence the loop. With 30 octets held, 30 - 22 = 8 can be
  // handed out.
  while (m_end - m_start <= kMdcLength) {
    if (!fill()) {
      return 0;
    }
  }
  const size_t n = std::min(length, m_end - m_start - kMdcLength);
  const uint8_t* out = m_buffer.data() + m_start;
  m_hash->update(out, n);
  std::memcpy(buffer, out, n);
  m_start += n;
  return n;
}

void CfbDecryptedDataStream::finish() {
  if (m_finished) {
    return;
  }
  // The comparison can run only once, since taking the final hash value resets the hash.
  m_finished = true;
  if (!m_protected) {
    io::drain(m_body);
    return;
  }
  // Unread data is pulled through read(), not skipped, because that is where it gets hashed.
  std::vector<uint8_t> sink(kChunk);
  while (read(sink.data(), sink.size()) > 0) {
  }
  // RFC 4880 5.14: the code is a packet of tag 19 in the new format, length 20.
  const uint8_t* mdc = m_buffer.data() + m_start;
  if (m_end - m_start != kMdcLength || mdc[0] != 0xD3 || mdc[1] != 0x14) {
    throw PGPException("modification detection code missing");
  }
  // The two header octets belong to the hashed data; the 20 octets after them are the hash itself.
  m_hash->update(mdc, 2);
  const std::vector<uint8_t> expected = m_hash->final();
  uint8_t difference = 0;
  for (size_t i = 0; i < 20; ++i) {
    // Gathers the differences of all 20 octets, so the loop does not stop early at the first
    // mismatch.
    difference = static_cast<uint8_t>(difference | (expected[i] ^ mdc[2 + i]));
  }
  if (difference != 0) {
    throw PGPException("integrity check failed");
  }
}

}  // namespace ornavel::pgp::openpgp
