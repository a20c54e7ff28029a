/*
 * Reads the literal packet's header in its stored order, which leaves m_body at the first data
 * octet for getInputStream.
 */
#include "openpgp/PGPLiteralData.h"

#include "io/Exception.h"

namespace ornavel::pgp::openpgp {

namespace {

void readExactly(io::InputStream& in, uint8_t* buffer, size_t length) {
  if (io::readFully(in, buffer, length) != length) {
    throw io::EOFException("truncated literal data packet");
  }
}

}  // namespace

PGPLiteralData::PGPLiteralData(std::shared_ptr<PacketBodyInputStream> body)
    : m_body(std::move(body)) {
  uint8_t head[2];
  readExactly(*m_body, head, 2);
  m_format = static_cast<char>(head[0]);
  // The name's length is a single octet, so 255 is the most that can be read into this buffer.
  uint8_t name[255];
  readExactly(*m_body, name, head[1]);
  m_fileName.assign(reinterpret_cast<const char*>(name), head[1]);
  uint8_t date[4];
  readExactly(*m_body, date, 4);
  m_modificationTime =
      (uint32_t{date[0]} << 24) | (uint32_t{date[1]} << 16) | (uint32_t{date[2]} << 8) | date[3];
}

}  // namespace ornavel::pgp::openpgp
