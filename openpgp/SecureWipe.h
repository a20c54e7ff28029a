#pragma once

#include <string.h>

#include <cstddef>
#include <vector>

namespace ornavel::pgp::openpgp {

// Zeroes memory that may have held key material, in a way the compiler keeps.
inline void secureWipe(void* data, size_t length) {
  if (length != 0) explicit_bzero(data, length);
}
inline void secureWipe(std::vector<uint8_t>& bytes) {
  secureWipe(bytes.data(), bytes.size());
}

}  // namespace ornavel::pgp::openpgp
