#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "io/InputStream.h"

namespace ornavel::pgp::mime {

// Base of the transfer-encoding decoders: the source is read a block at a time, each block is
// decoded whole into m_out, and read() hands that out, so no call goes down per byte.
class BlockDecoderStream : public io::InputStream {
 public:
  size_t read(uint8_t* buffer, size_t length) final;

 protected:
  BlockDecoderStream(std::unique_ptr<io::InputStream> source, size_t blockSize);

  // Decodes the next block of the source into m_out[0, m_outLimit) and resets m_outPosition;
  // false once nothing more will come.
  virtual bool decodeBlock() = 0;

  std::unique_ptr<io::InputStream> m_source;
  std::vector<uint8_t> m_in;
  std::vector<uint8_t> m_out;
  size_t m_outPosition = 0;
  size_t m_outLimit = 0;
};

}  // namespace ornavel::pgp::mime
