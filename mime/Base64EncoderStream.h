#pragma once

#include <cstdint>
#include <vector>

#include "io/OutputStream.h"

namespace ornavel::pgp::mime {

// Encodes base64 (RFC 2045 6.8) as it is written: 76 characters (57 bytes) to a line, CR LF
// after every full line, the last line, when not full, without a line end. finish() writes the
// final quantum with its padding; call it once, after the last write.
class Base64EncoderStream final : public io::OutputStream {
 public:
  explicit Base64EncoderStream(io::OutputStream& out);

  using io::OutputStream::write;
  void write(const uint8_t* data, size_t length) override;
  // Passes on what is encoded so far; a quantum under way stays held.
  void flush() override;
  void finish();

 private:
  void encodeTriple(uint8_t a, uint8_t b, uint8_t c);
  void drainBuffer();

  io::OutputStream& m_out;
  std::vector<uint8_t> m_buffer;
  size_t m_used = 0;
  uint8_t m_held[3] = {0, 0, 0};  // bytes of a quantum not yet complete
  size_t m_heldCount = 0;
  size_t m_column = 0;  // characters on the current line
};

}  // namespace ornavel::pgp::mime
