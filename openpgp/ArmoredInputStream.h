#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/InputStream.h"
#include "openpgp/Crc24.h"

namespace ornavel::pgp::openpgp {

// Decodes ASCII armour (RFC 4880 6.2) as it is read. The constructor reads the head at once:
// everything before the first line that begins with a dash, that line, and the armour headers
// up to the first blank line, none of them tested. A content without such a line yields no
// data. The data ends at the checksum line (a line that begins with '='), whose CRC-24 must
// match, or at a line that begins with a dash (the tail). Blanks, tabs and CRs in data lines
// are skipped; any other character outside the alphabet is an IOException where it is met.
class ArmoredInputStream final : public io::InputStream {
 public:
  explicit ArmoredInputStream(io::InputStream& in);

  size_t read(uint8_t* buffer, size_t length) override;

 private:
  static constexpr size_t kBufferSize = 16384;
  // Longest checksum line accepted ('=', four characters, trailing white space).
  static constexpr size_t kMaxChecksumLine = 80;

  bool fill();
  int nextByte();
  void skipHead();
  // Decodes from the input buffer into [out, outEnd); returns the end of what was written.
  uint8_t* decode(uint8_t* out, uint8_t* outEnd);
  uint8_t* emit(uint8_t* out, uint8_t* outEnd, uint32_t value, int octets);
  // At the end of the data: only whole quanta may have come.
  void finishData();
  void checkChecksumLine();

  io::InputStream& m_in;
  std::vector<uint8_t> m_buffer;
  size_t m_position = 0;
  size_t m_limit = 0;

  bool m_ended = false;
  bool m_atLineStart = true;
  bool m_reachedChecksum = false;
  uint32_t m_quantum = 0;
  int m_count = 0;            // characters in m_quantum
  bool m_padded = false;      // padding ended the data
  int m_padsNeeded = 0;       // '=' still expected after "xx="
  uint8_t m_pending[3] = {};  // decoded octets the caller had no room for
  size_t m_pendingStart = 0;
  size_t m_pendingEnd = 0;
  bool m_pendingNew = false;  // m_pending not yet in the CRC
  Crc24 m_crc;
};

}  // namespace ornavel::pgp::openpgp
