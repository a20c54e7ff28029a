#pragma once

#include <memory>
#include <vector>

#include "io/Buffer.h"
#include "io/InputStream.h"

namespace ornavel::pgp::io {

// An immutable byte buffer shared by everything that refers into it (the message, its parts,
// the plaintext), so that parts are views, not copies.
using SharedBuffer = std::shared_ptr<const Buffer>;

// `bytes` as a shared buffer.
inline SharedBuffer shareBytes(std::vector<uint8_t> bytes) {
  return std::make_shared<const Buffer>(std::move(bytes));
}

// A view of a range of a shared buffer; keeps the buffer alive.
class ByteRange {
 public:
  ByteRange() = default;
  explicit ByteRange(SharedBuffer buffer);
  ByteRange(SharedBuffer buffer, size_t offset, size_t length);

  const uint8_t* data() const { return m_buffer ? m_buffer->data() + m_offset : nullptr; }
  size_t size() const { return m_length; }
  bool empty() const { return m_length == 0; }
  // The sub-range [offset, offset + length) of this range; clamped to its end.
  ByteRange sub(size_t offset, size_t length) const;
  ByteRange sub(size_t offset) const { return sub(offset, m_length); }

 private:
  SharedBuffer m_buffer;
  size_t m_offset = 0;
  size_t m_length = 0;
};

// Reads a range of memory it does not own.
class ByteArrayInputStream final : public InputStream {
 public:
  ByteArrayInputStream(const uint8_t* data, size_t length) : m_data(data), m_end(data + length) {}
  explicit ByteArrayInputStream(const std::vector<uint8_t>& bytes)
      : ByteArrayInputStream(bytes.data(), bytes.size()) {}
  size_t read(uint8_t* buffer, size_t length) override;
  size_t remaining() const { return static_cast<size_t>(m_end - m_data); }

 private:
  const uint8_t* m_data;
  const uint8_t* m_end;
};

// Reads a shared range, keeping its buffer alive for as long as the stream lives.
class SharedByteInputStream final : public InputStream {
 public:
  explicit SharedByteInputStream(ByteRange range) : m_range(std::move(range)) {}
  size_t read(uint8_t* buffer, size_t length) override;

 private:
  ByteRange m_range;
  size_t m_position = 0;
};

}  // namespace ornavel::pgp::io
