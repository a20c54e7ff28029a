#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "io/InputStream.h"

namespace ornavel::pgp::test {

// Hands out at most `step` octets per read, to show that readers do not rely on whole blocks.
class TrickleInputStream final : public io::InputStream {
 public:
  TrickleInputStream(const std::vector<uint8_t>& data, size_t step) : m_data(data), m_step(step) {}
  size_t read(uint8_t* buffer, size_t length) override {
    const size_t n = std::min({length, m_step, m_data.size() - m_position});
    if (n == 0) return 0;
    std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return n;
  }

 private:
  const std::vector<uint8_t>& m_data;
  size_t m_step;
  size_t m_position = 0;
};

}  // namespace ornavel::pgp::test
