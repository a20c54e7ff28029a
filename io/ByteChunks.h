#pragma once

#include <cstddef>
#include <cstdint>

#include "io/Buffer.h"
#include "io/ByteArrayInputStream.h"
#include "io/InputStream.h"
#include "io/OutputStream.h"

namespace ornavel::pgp::io {

// Collects bytes of unknown total length in one mapping that grows without copying (the kernel
// moves its page tables), then hands the mapping itself over as a Buffer. A growing
// std::vector briefly holds its old and its new buffer, and a vector of the exact size would
// be a second copy; here the peak is the content, and only pages written to are ever touched.
class ByteChunks final : public OutputStream {
 public:
  ByteChunks() = default;
  ByteChunks(const ByteChunks&) = delete;
  ByteChunks& operator=(const ByteChunks&) = delete;
  ~ByteChunks() override;

  using OutputStream::write;
  void write(const uint8_t* data, size_t length) override;
  // Reads `in` to its end straight into the mapping.
  void readAll(InputStream& in);

  size_t size() const { return m_size; }
  // Everything written; leaves this empty. Throws std::bad_alloc.
  Buffer take();

 private:
  void grow(size_t needed);

  uint8_t* m_data = nullptr;
  size_t m_capacity = 0;
  size_t m_size = 0;
};

// The whole rest of `in` as one shared buffer: a regular file on a descriptor stream is mapped
// (nothing copied, no fresh pages), anything else is read into a growing mapping.
SharedBuffer readShared(InputStream& in);

}  // namespace ornavel::pgp::io
