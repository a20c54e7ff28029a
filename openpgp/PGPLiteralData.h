#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "openpgp/PGPObject.h"
#include "openpgp/PacketBodyInputStream.h"

namespace ornavel::pgp::openpgp {

// A Literal Data packet (tag 11, RFC 4880 5.9). The constructor reads the format, file name and
// date; the data itself comes from getInputStream(), unchanged whatever the format says. The
// body reads through the object factory's stream: the factory must outlive this object.
class PGPLiteralData final : public PGPObject {
 public:
  explicit PGPLiteralData(std::shared_ptr<PacketBodyInputStream> body);

  char getFormat() const { return m_format; }
  const std::string& getFileName() const { return m_fileName; }
  // Seconds since 1970 (RFC 4880 3.5).
  uint32_t getModificationTime() const { return m_modificationTime; }
  // The data up to the end of the packet.
  io::InputStream& getInputStream() { return *m_body; }

 private:
  std::shared_ptr<PacketBodyInputStream> m_body;
  char m_format = 0;
  std::string m_fileName;
  uint32_t m_modificationTime = 0;
};

}  // namespace ornavel::pgp::openpgp
