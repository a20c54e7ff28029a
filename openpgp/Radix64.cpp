/*
 * Inverts the radix-64 alphabet into a table indexed by octet, so decoding takes one lookup per
 * character.
 */
#include "openpgp/Radix64.h"

namespace ornavel::pgp::openpgp {

namespace {

constexpr std::array<uint8_t, 256> makeDecode() {
  std::array<uint8_t, 256> table{};
  // Must come first: the later assignments overwrite the octets that have a meaning.
  for (auto& entry : table) entry = Radix64::kInvalid;
  for (uint8_t i = 0; i < 64; ++i) table[static_cast<uint8_t>(Radix64::kAlphabet[i])] = i;
  table[' '] = Radix64::kSpace;
  table['\t'] = Radix64::kSpace;
  table['\r'] = Radix64::kSpace;
  table['='] = Radix64::kPad;
  table['\n'] = Radix64::kLineEnd;
  return table;
}

}  // namespace

const std::array<uint8_t, 256> Radix64::kDecode = makeDecode();

}  // namespace ornavel::pgp::openpgp
