#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mime/BlockDecoderStream.h"

namespace ornavel::pgp::mime {

// Decodes base64 (RFC 2045 6.8) as it is read. Leniently, as mail readers do: characters outside
// the alphabet (line ends, blanks, stray bytes) are skipped, the first "=" ends the data, and a
// final quantum cut short yields the bytes it holds completely.
class Base64DecoderStream final : public BlockDecoderStream {
 public:
  explicit Base64DecoderStream(std::unique_ptr<io::InputStream> source);

 private:
  bool decodeBlock() override;
  void endData();

  uint32_t m_bits = 0;   // the sextets of the quantum under way
  unsigned m_count = 0;  // how many of them
  bool m_ended = false;
};

}  // namespace ornavel::pgp::mime
