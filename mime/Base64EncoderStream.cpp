/*
 * Encodes each three bytes as four characters into a buffer that goes to the output stream when
 * nearly full. write() keeps up to two leftover bytes in m_held for the next call, so the way the
 * input is split does not change the text. finish() pads the leftovers and drains the buffer, but
 * does not flush the output stream.
 */
#include "mime/Base64EncoderStream.h"

namespace ornavel::pgp::mime {

namespace {

constexpr size_t kBufferSize = 8192;
constexpr size_t kLineChars = 76;  // RFC 2045 6.8: at most 76 characters per line
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

Base64EncoderStream::Base64EncoderStream(io::OutputStream& out)
    : m_out(out), m_buffer(kBufferSize) {}

// Room for one quantum and a line end is kept in the buffer at all times.
inline void Base64EncoderStream::encodeTriple(uint8_t a, uint8_t b, uint8_t c) {
  uint8_t* p = m_buffer.data() + m_used;
  p[0] = static_cast<uint8_t>(kAlphabet[a >> 2]);
  p[1] = static_cast<uint8_t>(kAlphabet[(a & 0x03) << 4 | b >> 4]);
  p[2] = static_cast<uint8_t>(kAlphabet[(b & 0x0F) << 2 | c >> 6]);
  p[3] = static_cast<uint8_t>(kAlphabet[c & 0x3F]);
  m_used += 4;
  m_column += 4;
  // An exact comparison is enough, since 76 is a multiple of 4: the line ends after 19 quanta.
  if (m_column == kLineChars) {
    p[4] = '\r';
    p[5] = '\n';
    m_used += 2;
    m_column = 0;
  }
  // Draining as soon as fewer than 6 bytes are free lets the next quantum, here or in finish(), be
  // stored without a check.
  if (m_used + 6 > m_buffer.size()) drainBuffer();
}

void Base64EncoderStream::write(const uint8_t* data, size_t length) {
  const uint8_t* end = data + length;
  if (m_heldCount > 0) {
    while (m_heldCount < 3 && data < end) m_held[m_heldCount++] = *data++;
    if (m_heldCount < 3) return;
    encodeTriple(m_held[0], m_held[1], m_held[2]);
    m_heldCount = 0;
  }
  while (end - data >= 3) {
    encodeTriple(data[0], data[1], data[2]);
    data += 3;
  }
  while (data < end) m_held[m_heldCount++] = *data++;
}

void Base64EncoderStream::flush() {
  drainBuffer();
  m_out.flush();
}

void Base64EncoderStream::finish() {
  if (m_heldCount > 0) {
    const uint8_t a = m_held[0];
    // A missing second byte counts as zero bits: 0x4D alone becomes "TQ==".
    const uint8_t b = m_heldCount == 2 ? m_held[1] : 0;
    uint8_t* p = m_buffer.data() + m_used;
    p[0] = static_cast<uint8_t>(kAlphabet[a >> 2]);
    p[1] = static_cast<uint8_t>(kAlphabet[(a & 0x03) << 4 | b >> 4]);
    p[2] = m_heldCount == 2 ? static_cast<uint8_t>(kAlphabet[(b & 0x0F) << 2]) : '=';
    p[3] = '=';
    m_used += 4;
    m_heldCount = 0;
  }
  drainBuffer();
}

void Base64EncoderStream::drainBuffer() {
  if (m_used == 0) return;
  m_out.write(m_buffer.data(), m_used);
  m_used = 0;
}

}  // namespace ornavel::pgp::mime
