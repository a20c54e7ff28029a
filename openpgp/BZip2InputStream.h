#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "io/InputStream.h"

namespace ornavel::pgp::openpgp {

// Decompresses BZip2 data as it is read, in blocks. Damaged data (a block checksum that does
// not match included) or truncated data is a PGPException.
class BZip2InputStream final : public io::InputStream {
 public:
  explicit BZip2InputStream(std::shared_ptr<io::InputStream> in);
  ~BZip2InputStream() override;

  size_t read(uint8_t* buffer, size_t length) override;

 private:
  static constexpr size_t kInputSize = 16384;

  std::shared_ptr<io::InputStream> m_in;
  struct State;  // libbz2's stream, whose type cannot be declared ahead
  std::unique_ptr<State> m_stream;
  std::vector<uint8_t> m_input;
  bool m_inputEnded = false;
  bool m_ended = false;
};

}  // namespace ornavel::pgp::openpgp
