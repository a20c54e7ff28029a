#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ornavel::pgp::io {

// Push-based byte sink. A failure is an exception.
class OutputStream {
 public:
  OutputStream() = default;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  virtual ~OutputStream() = default;

  virtual void write(const uint8_t* data, size_t length) = 0;
  virtual void flush() {}

  void write(std::string_view text) {
    write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
};

// The line end of every header line, delimiter line and encoded body line we write.
inline constexpr std::string_view kCRLF = "\r\n";

// Collects everything written into a vector.
class ByteArrayOutputStream final : public OutputStream {
 public:
  using OutputStream::write;
  void write(const uint8_t* data, size_t length) override {
    m_bytes.insert(m_bytes.end(), data, data + length);
  }
  const std::vector<uint8_t>& bytes() const { return m_bytes; }
  std::vector<uint8_t>& bytes() { return m_bytes; }
  std::vector<uint8_t> take() { return std::move(m_bytes); }

 private:
  std::vector<uint8_t> m_bytes;
};

}  // namespace ornavel::pgp::io
