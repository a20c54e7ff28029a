#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "io/InputStream.h"

namespace ornavel::pgp::openpgp {

class PacketBodyInputStream;

// Reads OpenPGP packets (RFC 4880 4.2) from a stream: the header of each packet, then its body
// through a PacketBodyInputStream. The stream below is read in blocks through a buffer of our
// own, wiped when done, since key ring files pass through it.
//
// The body of one packet must be read to its end (or drained) before the next header is read;
// body streams refer to this reader and must not outlive it.
class PacketInputStream final {
 public:
  explicit PacketInputStream(io::InputStream& in);
  PacketInputStream(const PacketInputStream&) = delete;
  PacketInputStream& operator=(const PacketInputStream&) = delete;
  ~PacketInputStream();

  // The tag of the next packet, or -1 at the end of the stream. An octet that cannot start a
  // packet header is a PGPException.
  int nextPacketTag();
  // Reads the next packet's header; a header cut short is an EOFException. Call only when
  // nextPacketTag() gave a tag.
  std::shared_ptr<PacketBodyInputStream> readPacket();

  // Raw access for the body streams.
  int readByte() {
    if (m_position == m_limit && !fill()) return -1;
    return m_buffer[m_position++];
  }
  size_t readRaw(uint8_t* buffer, size_t length);

 private:
  static constexpr size_t kBufferSize = 16384;

  bool fill();

  io::InputStream& m_in;
  std::vector<uint8_t> m_buffer;
  size_t m_position = 0;
  size_t m_limit = 0;
};

}  // namespace ornavel::pgp::openpgp
