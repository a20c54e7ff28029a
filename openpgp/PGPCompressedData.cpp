/*
 * Takes the algorithm octet off the packet body on construction and wraps the rest in the matching
 * decompressor on request. The streams share m_body, so a second getDataStream call does not start
 * again at the beginning of the data.
 */
#include "openpgp/PGPCompressedData.h"

#include <string>

#include "io/Exception.h"
#include "openpgp/BZip2InputStream.h"
#include "openpgp/InflaterInputStream.h"
#include "openpgp/PGPException.h"
#include "openpgp/SharedInputStream.h"

namespace ornavel::pgp::openpgp {

PGPCompressedData::PGPCompressedData(std::shared_ptr<PacketBodyInputStream> body)
    : m_body(std::move(body)) {
  if (io::readFully(*m_body, &m_algorithm, 1) != 1) {
    throw io::EOFException("truncated compressed data packet");
  }
}

std::unique_ptr<io::InputStream> PGPCompressedData::getDataStream() {
  switch (m_algorithm) {
    case kUncompressed:
      return std::make_unique<SharedInputStream>(m_body);
    case kZip:
      return std::make_unique<InflaterInputStream>(m_body, InflaterInputStream::Format::kRaw);
    case kZlib:
      return std::make_unique<InflaterInputStream>(m_body, InflaterInputStream::Format::kZlib);
    case kBZip2:
      return std::make_unique<BZip2InputStream>(m_body);
    // Fails only here, not in the constructor, so a caller can still ask for the algorithm of such
    // a packet.
    default:
      throw PGPException("unknown compression algorithm " + std::to_string(m_algorithm));
  }
}

}  // namespace ornavel::pgp::openpgp
