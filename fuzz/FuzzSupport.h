#pragma once

// What the fuzz targets share: a sink that discards, and reads with a ceiling so that a small
// input that expands enormously (a compression bomb) costs a bounded amount of time.

#include <cstddef>
#include <cstdint>

#include "io/InputStream.h"
#include "io/OutputStream.h"

namespace ornavel::pgp::fuzz {

class NullOutputStream final : public io::OutputStream {
 public:
  using io::OutputStream::write;
  void write(const uint8_t* /*data*/, size_t /*length*/) override {}
};

// Reads `in` until its end, or until `budget` bytes have come and more follow; returns whether
// the end came within the budget. `budget` is shared between calls.
inline bool readBounded(io::InputStream& in, size_t& budget) {
  uint8_t buffer[4096];
  for (;;) {
    const size_t n = in.read(buffer, budget < sizeof buffer ? budget + 1 : sizeof buffer);
    if (n == 0) return true;
    if (n > budget) return false;
    budget -= n;
  }
}

}  // namespace ornavel::pgp::fuzz
