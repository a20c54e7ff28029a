/*
 * Walks a packet body with one cursor; the fixed-size, bulk and integer reads all end in take(),
 * which checks the length before it moves.
 */
#include "openpgp/ByteReader.h"

#include <string>

#include "openpgp/PGPException.h"

namespace ornavel::pgp::openpgp {

void ByteReader::truncated() const {
  throw PGPException(std::string("truncated ") + m_what);
}

uint8_t ByteReader::u8() {
  return *take(1);
}

uint16_t ByteReader::u16() {
  const uint8_t* p = take(2);
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t ByteReader::u32() {
  const uint8_t* p = take(4);
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint64_t ByteReader::u64() {
  // A statement of its own makes sure the high half is read before the low one.
  const uint64_t high = u32();
  return (high << 32) | u32();
}

const uint8_t* ByteReader::take(size_t length) {
  // Comparing with what is left, not adding to the position, keeps a huge length from overflowing.
  if (length > remaining()) truncated();
  const uint8_t* p = m_data + m_position;
  m_position += length;
  return p;
}

std::vector<uint8_t> ByteReader::bytes(size_t length) {
  const uint8_t* p = take(length);
  return {p, p + length};
}

std::vector<uint8_t> ByteReader::rest() {
  return bytes(remaining());
}

std::vector<uint8_t> ByteReader::mpi() {
  const size_t bits = u16();
  // Rounds up to whole octets: 9 bits take (9 + 7) / 8 = 2.
  const size_t octets = (bits + 7) / 8;
  const uint8_t* p = take(octets);
  const uint8_t* end = p + octets;
  while (p != end && *p == 0) ++p;
  return {p, end};
}

}  // namespace ornavel::pgp::openpgp
