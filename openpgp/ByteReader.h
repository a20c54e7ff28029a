#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ornavel::pgp::openpgp {

// Bounded parsing of a packet body held in memory. Reading past the end is a PGPException
// naming what was being read, so a short or malformed packet never reads out of bounds.
class ByteReader final {
 public:
  ByteReader(const uint8_t* data, size_t length, const char* what)
      : m_data(data), m_position(0), m_length(length), m_what(what) {}
  explicit ByteReader(const std::vector<uint8_t>& bytes, const char* what)
      : ByteReader(bytes.data(), bytes.size(), what) {}

  size_t position() const { return m_position; }
  size_t remaining() const { return m_length - m_position; }
  const uint8_t* current() const { return m_data + m_position; }

  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  uint64_t u64();
  // `length` octets, checked against what is left.
  const uint8_t* take(size_t length);
  std::vector<uint8_t> bytes(size_t length);
  std::vector<uint8_t> rest();
  // RFC 4880 3.2: a two-octet bit count and the magnitude; returned without leading zero
  // octets.
  std::vector<uint8_t> mpi();

 private:
  [[noreturn]] void truncated() const;

  const uint8_t* m_data;
  size_t m_position;
  size_t m_length;
  const char* m_what;
};

}  // namespace ornavel::pgp::openpgp
