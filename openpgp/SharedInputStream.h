#pragma once

#include <memory>

#include "io/InputStream.h"

namespace ornavel::pgp::openpgp {

// Reads a stream that others share, keeping it alive.
class SharedInputStream final : public io::InputStream {
 public:
  explicit SharedInputStream(std::shared_ptr<io::InputStream> in) : m_in(std::move(in)) {}
  size_t read(uint8_t* buffer, size_t length) override { return m_in->read(buffer, length); }

 private:
  std::shared_ptr<io::InputStream> m_in;
};

}  // namespace ornavel::pgp::openpgp
