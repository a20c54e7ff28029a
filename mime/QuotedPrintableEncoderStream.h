#pragma once

#include <cstdint>
#include <vector>

#include "io/OutputStream.h"

namespace ornavel::pgp::mime {

// Encodes quoted-printable (RFC 2045 6.7) as it is written. At most 75 characters of content to
// a line, a soft line break "=" CR LF before a character (or its "=XX" form) that would pass
// that; "=XX" in upper case for bytes below 0x20 other than CR and LF, from 0x7F up, and "=";
// a blank as "=20" right before a line break and as the last byte of all; every line break
// (CR, LF or CR LF, also split between two writes) as CR LF. finish() writes what is held back
// (a final blank); call it once, after the last write.
class QuotedPrintableEncoderStream final : public io::OutputStream {
 public:
  explicit QuotedPrintableEncoderStream(io::OutputStream& out);

  using io::OutputStream::write;
  void write(const uint8_t* data, size_t length) override;
  // Passes on what is encoded so far; a blank that may yet end a line stays held.
  void flush() override;
  void finish();

 private:
  void put(uint8_t c, bool encoded);
  void lineBreak();
  void drainBuffer();

  io::OutputStream& m_out;
  std::vector<uint8_t> m_buffer;
  size_t m_used = 0;
  size_t m_column = 0;       // content characters on the current line
  bool m_heldBlank = false;  // a blank whose form depends on what follows
  bool m_afterCR = false;    // the last byte was a CR, so an LF now completes its line break
};

}  // namespace ornavel::pgp::mime
