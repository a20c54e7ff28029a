#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/InputStream.h"
#include "io/OutputStream.h"

namespace ornavel::pgp::io {

// Collects bytes of unknown total length in blocks of their own pages, then hands them over as
// one vector of exactly their size. A growing std::vector briefly holds its old and its new
// buffer and ends up to twice as large as its content; here the peak is the content plus one
// block, as each block is unmapped once it has been copied.
class ByteChunks final : public OutputStream {
 public:
  ByteChunks() = default;
  ~ByteChunks() override;

  using OutputStream::write;
  void write(const uint8_t* data, size_t length) override;
  // Reads `in` to its end straight into the blocks.
  void readAll(InputStream& in);

  size_t size() const { return m_size; }
  // Everything written, in one vector; leaves this empty. Throws std::bad_alloc.
  std::vector<uint8_t> take();

 private:
  struct Block {
    uint8_t* data;
    size_t capacity;
  };

  void addBlock();
  void release();

  std::vector<Block> m_blocks;
  size_t m_used = 0;  // octets in the last block
  size_t m_size = 0;
};

}  // namespace ornavel::pgp::io
