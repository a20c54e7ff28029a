#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "io/InputStream.h"

struct z_stream_s;

namespace ornavel::pgp::openpgp {

// Inflates deflate data (RFC 1951 raw, or RFC 1950 zlib) as it is read, in blocks. Damaged or
// truncated data is a PGPException.
class InflaterInputStream final : public io::InputStream {
 public:
  enum class Format { kRaw, kZlib };

  InflaterInputStream(std::shared_ptr<io::InputStream> in, Format format);
  ~InflaterInputStream() override;

  size_t read(uint8_t* buffer, size_t length) override;

 private:
  static constexpr size_t kInputSize = 16384;

  std::shared_ptr<io::InputStream> m_in;
  std::unique_ptr<z_stream_s> m_stream;
  std::vector<uint8_t> m_input;
  bool m_inputEnded = false;
  bool m_ended = false;
};

}  // namespace ornavel::pgp::openpgp
