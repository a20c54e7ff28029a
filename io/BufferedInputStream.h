#pragma once

#include <cstring>
#include <vector>

#include "io/InputStream.h"

namespace ornavel::pgp::io {

// Look-ahead over another stream for parsers that need to peek (packet tags, armour lines).
// Byte access is inline; the stream below is read in blocks.
class BufferedInputStream final : public InputStream {
 public:
  explicit BufferedInputStream(InputStream& in, size_t bufferSize = 16384)
      : m_in(in), m_buffer(bufferSize) {}

  // The next byte without taking it, or -1 at the end.
  int peek() {
    if (m_position == m_limit && !fill()) return -1;
    return m_buffer[m_position];
  }
  // The next byte, or -1 at the end.
  int readByte() {
    if (m_position == m_limit && !fill()) return -1;
    return m_buffer[m_position++];
  }
  size_t read(uint8_t* buffer, size_t length) override;

 private:
  bool fill();

  InputStream& m_in;
  std::vector<uint8_t> m_buffer;
  size_t m_position = 0;
  size_t m_limit = 0;
};

}  // namespace ornavel::pgp::io
