#include "openpgp/Crc24.h"

#include <array>

namespace ornavel::pgp::openpgp {

namespace {

constexpr uint32_t kPolynomial = 0x1864CFB;

// Entry i: the register after shifting the octet i through it from the top.
constexpr std::array<uint32_t, 256> makeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 16;
    for (int bit = 0; bit < 8; ++bit) {
      crc <<= 1;
      if ((crc & 0x1000000) != 0) crc ^= kPolynomial;
    }
    table[i] = crc & 0xFFFFFF;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

}  // namespace

void Crc24::update(const uint8_t* data, size_t length) {
  uint32_t crc = m_crc;
  for (size_t i = 0; i < length; ++i) {
    crc = ((crc << 8) & 0xFFFFFF) ^ kTable[((crc >> 16) ^ data[i]) & 0xFF];
  }
  m_crc = crc;
}

}  // namespace ornavel::pgp::openpgp
