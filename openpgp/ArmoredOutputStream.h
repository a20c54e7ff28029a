#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/OutputStream.h"
#include "openpgp/Crc24.h"

namespace ornavel::pgp::openpgp {

// Writes ASCII armour (RFC 4880 6.2) over another stream: the header line, chosen by the tag
// of the first packet written, an empty line (no armour headers), the radix-64 data 64
// characters to a line, then on close() the checksum line and the tail line. Every line ends
// with LF alone. Nothing is written until the first octet comes; close() on a stream that got
// no data writes nothing.
class ArmoredOutputStream final : public io::OutputStream {
 public:
  explicit ArmoredOutputStream(io::OutputStream& out) : m_out(out) {}

  using io::OutputStream::write;
  void write(const uint8_t* data, size_t length) override;
  // Passes on the lines completed so far.
  void flush() override;
  // Completes the block and flushes the stream below; writing afterwards is an IOException.
  void close();

 private:
  static constexpr size_t kLineLength = 64;        // characters of a data line
  static constexpr size_t kFlushThreshold = 8192;  // text gathered before it is passed on

  void start(uint8_t firstOctet);
  void encodeGroup(const uint8_t* group);

  io::OutputStream& m_out;
  std::string m_type;  // e.g. "PGP SIGNATURE"; empty until the first octet
  bool m_closed = false;
  uint8_t m_carry[3] = {};
  size_t m_carryLength = 0;
  size_t m_lineLength = 0;
  std::string m_text;
  Crc24 m_crc;
};

}  // namespace ornavel::pgp::openpgp
