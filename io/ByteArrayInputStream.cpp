/*
 * Clamps views of shared bytes to their buffer and copies out of them or out of plain memory,
 * returning 0 at the end.
 */
#include "io/ByteArrayInputStream.h"

#include <algorithm>
#include <cstring>

namespace ornavel::pgp::io {

ByteRange::ByteRange(SharedBuffer buffer)
    : m_buffer(std::move(buffer)), m_length(m_buffer ? m_buffer->size() : 0) {}

ByteRange::ByteRange(SharedBuffer buffer, size_t offset, size_t length)
    : m_buffer(std::move(buffer)) {
  size_t total = m_buffer ? m_buffer->size() : 0;
  m_offset = std::min(offset, total);
  // Subtracting cannot wrap, as offset + length could: of 10 bytes, offset 8 and length 5 leave 2.
  m_length = std::min(length, total - m_offset);
}

ByteRange ByteRange::sub(size_t offset, size_t length) const {
  ByteRange range;
  range.m_buffer = m_buffer;
  range.m_offset = m_offset + std::min(offset, m_length);
  // The limit is this range, not the whole buffer, so an offset past its end gives an empty range.
  range.m_length = std::min(length, m_length - std::min(offset, m_length));
  return range;
}

size_t ByteArrayInputStream::read(uint8_t* buffer, size_t length) {
  size_t n = std::min(length, remaining());
  // An empty source may have a null pointer, which memcpy must not get even for zero bytes.
  if (n != 0) std::memcpy(buffer, m_data, n);
  m_data += n;
  return n;
}

size_t SharedByteInputStream::read(uint8_t* buffer, size_t length) {
  size_t n = std::min(length, m_range.size() - m_position);
  if (n != 0) std::memcpy(buffer, m_range.data() + m_position, n);
  m_position += n;
  return n;
}

}  // namespace ornavel::pgp::io
