#include "mime/QuotedPrintableEncoderStream.h"

#include <array>

namespace ornavel::pgp::mime {

namespace {

constexpr size_t kBufferSize = 8192;
// The most one input byte can add: a held blank as "=20" and the byte as "=XX", each after a
// soft line break.
constexpr size_t kMostPerByte = 12;
// RFC 2045 6.7 rule 5: lines of at most 76 characters, the soft break's "=" included.
constexpr size_t kLineContent = 75;
constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr std::array<bool, 256> makeEncodedTable() {
  std::array<bool, 256> table{};
  for (size_t c = 0; c < 256; ++c) table[c] = c < 0x20 || c >= 0x7F || c == '=';
  return table;
}

constexpr std::array<bool, 256> kEncoded = makeEncodedTable();

}  // namespace

QuotedPrintableEncoderStream::QuotedPrintableEncoderStream(io::OutputStream& out)
    : m_out(out), m_buffer(kBufferSize) {}

inline void QuotedPrintableEncoderStream::put(uint8_t c, bool encoded) {
  uint8_t* p = m_buffer.data() + m_used;
  const size_t width = encoded ? 3 : 1;
  m_column += width;
  if (m_column > kLineContent) {
    *p++ = '=';
    *p++ = '\r';
    *p++ = '\n';
    m_column = width;
  }
  if (encoded) {
    *p++ = '=';
    *p++ = static_cast<uint8_t>(kHexDigits[c >> 4]);
    *p++ = static_cast<uint8_t>(kHexDigits[c & 0x0F]);
  } else {
    *p++ = c;
  }
  m_used = static_cast<size_t>(p - m_buffer.data());
}

inline void QuotedPrintableEncoderStream::lineBreak() {
  m_buffer[m_used++] = '\r';
  m_buffer[m_used++] = '\n';
  m_column = 0;
}

void QuotedPrintableEncoderStream::write(const uint8_t* data, size_t length) {
  for (const uint8_t* end = data + length; data < end; ++data) {
    const uint8_t c = *data;
    if (m_heldBlank) {
      // RFC 2045 6.7 rule 3: a blank that ends a line must be encoded.
      put(' ', c == '\r' || c == '\n');
      m_heldBlank = false;
    }
    if (c == '\r') {
      lineBreak();
      m_afterCR = true;
    } else {
      if (c == '\n') {
        if (!m_afterCR) lineBreak();
      } else if (c == ' ') {
        m_heldBlank = true;
      } else {
        put(c, kEncoded[c]);
      }
      m_afterCR = false;
    }
    if (m_used + kMostPerByte > m_buffer.size()) drainBuffer();
  }
}

void QuotedPrintableEncoderStream::flush() {
  drainBuffer();
  m_out.flush();
}

void QuotedPrintableEncoderStream::finish() {
  if (m_heldBlank) {
    put(' ', true);
    m_heldBlank = false;
  }
  drainBuffer();
}

void QuotedPrintableEncoderStream::drainBuffer() {
  if (m_used == 0) return;
  m_out.write(m_buffer.data(), m_used);
  m_used = 0;
}

}  // namespace ornavel::pgp::mime
