#pragma once

#include <cstddef>
#include <cstdint>

namespace ornavel::pgp::openpgp {

// RFC 4880 6.1: the CRC-24 of the armour's checksum line, table-driven.
class Crc24 final {
 public:
  void update(const uint8_t* data, size_t length);
  uint32_t value() const { return m_crc & 0xFFFFFF; }

 private:
  uint32_t m_crc = 0xB704CE;
};

}  // namespace ornavel::pgp::openpgp
