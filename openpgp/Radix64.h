#pragma once

#include <array>
#include <cstdint>

namespace ornavel::pgp::openpgp {

// RFC 4880 6.3 radix-64 alphabet (base64) and its decoding table.
struct Radix64 final {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

  // Decoding table values besides 0..63.
  static constexpr uint8_t kSpace = 0x40;    // blank, tab, CR: skipped
  static constexpr uint8_t kPad = 0x41;      // '='
  static constexpr uint8_t kLineEnd = 0x42;  // LF
  static constexpr uint8_t kInvalid = 0xFF;

  static const std::array<uint8_t, 256> kDecode;
};

}  // namespace ornavel::pgp::openpgp
