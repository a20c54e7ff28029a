/*
 * Serves reads from a block that is refilled only once it is used up, so peeked bytes are not
 * lost.
 */
#include "io/BufferedInputStream.h"

#include <algorithm>

namespace ornavel::pgp::io {

bool BufferedInputStream::fill() {
  m_position = 0;
  m_limit = m_in.read(m_buffer.data(), m_buffer.size());
  return m_limit != 0;
}

size_t BufferedInputStream::read(uint8_t* buffer, size_t length) {
  if (length == 0) return 0;
  if (m_position == m_limit) {
    // Large reads bypass the buffer.
    if (length >= m_buffer.size()) return m_in.read(buffer, length);
    if (!fill()) return 0;
  }
  // May return less than asked: with 10 bytes buffered, a read of 100 gives 10.
  size_t n = std::min(length, m_limit - m_position);
  std::memcpy(buffer, m_buffer.data() + m_position, n);
  m_position += n;
  return n;
}

}  // namespace ornavel::pgp::io
