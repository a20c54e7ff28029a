#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "io/InputStream.h"

namespace ornavel::pgp::mime {

// Decodes base64 (RFC 2045 6.8) as it is read. Leniently, as mail readers do: characters outside
// the alphabet (line ends, blanks, stray bytes) are skipped, the first "=" ends the data, and a
// final quantum cut short yields the bytes it holds completely.
class Base64DecoderStream final : public io::InputStream {
 public:
  explicit Base64DecoderStream(std::unique_ptr<io::InputStream> source);

  size_t read(uint8_t* buffer, size_t length) override;

 private:
  // Decodes the next block of the source into m_out; false once nothing more will come.
  bool decodeBlock();
  void endData();

  std::unique_ptr<io::InputStream> m_source;
  std::vector<uint8_t> m_in;
  std::vector<uint8_t> m_out;
  size_t m_outPosition = 0;
  size_t m_outLimit = 0;
  uint32_t m_bits = 0;   // the sextets of the quantum under way
  unsigned m_count = 0;  // how many of them
  bool m_ended = false;
};

}  // namespace ornavel::pgp::mime
