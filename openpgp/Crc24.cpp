#include "openpgp/Crc24.h"

#include <array>

namespace ornavel::pgp::openpgp {

namespace {

// The 24-bit register is kept in the top of 32 bits (MSB first), so that eight octets can be
// folded in per step with eight tables (slicing by eight).
constexpr uint32_t kPolynomial = 0x864CFB00;

using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables makeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x80000000) != 0 ? (crc << 1) ^ kPolynomial : crc << 1;
    t[0][i] = crc;
  }
  for (size_t k = 1; k < 8; ++k) {
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
  }
  return t;
}

constexpr Tables kTables = makeTables();

}  // namespace

void Crc24::update(const uint8_t* data, size_t length) {
  const auto& t = kTables;
  uint32_t crc = m_crc << 8;
  for (; length >= 8; data += 8, length -= 8) {
    const uint32_t high = crc ^ ((uint32_t{data[0]} << 24) | (uint32_t{data[1]} << 16) |
                                 (uint32_t{data[2]} << 8) | data[3]);
    crc = t[7][high >> 24] ^ t[6][(high >> 16) & 0xFF] ^ t[5][(high >> 8) & 0xFF] ^
          t[4][high & 0xFF] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
  }
  for (; length != 0; ++data, --length) crc = (crc << 8) ^ t[0][(crc >> 24) ^ *data];
  m_crc = crc >> 8;
}

}  // namespace ornavel::pgp::openpgp
