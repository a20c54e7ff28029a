#pragma once

#include <cstdint>
#include <memory>

#include "io/InputStream.h"
#include "openpgp/PGPObject.h"
#include "openpgp/PacketBodyInputStream.h"

namespace ornavel::pgp::openpgp {

// A Compressed Data packet (tag 8, RFC 4880 5.6). The constructor reads the algorithm octet;
// the contents are decompressed as they are read. The body reads through the object factory's
// stream: the factory must outlive the streams this object gives.
class PGPCompressedData final : public PGPObject {
 public:
  // RFC 4880 9.3.
  enum Algorithm : uint8_t { kUncompressed = 0, kZip = 1, kZlib = 2, kBZip2 = 3 };

  explicit PGPCompressedData(std::shared_ptr<PacketBodyInputStream> body);

  int getAlgorithm() const { return m_algorithm; }
  // The decompressed contents: 0 as stored, 1 raw deflate (RFC 1951), 2 zlib (RFC 1950),
  // 3 BZip2. Any other algorithm is a PGPException; damaged data fails as it is read.
  std::unique_ptr<io::InputStream> getDataStream();

 private:
  std::shared_ptr<PacketBodyInputStream> m_body;
  uint8_t m_algorithm = 0;
};

}  // namespace ornavel::pgp::openpgp
