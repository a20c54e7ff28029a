/*
 * Splits a byte stream into OpenPGP packets. nextPacketTag() peeks at the header octet and leaves
 * it in the buffer, readPacket() consumes the header and picks the length form, and the returned
 * body pulls its octets back through readRaw() and readByte(). Header and body share one read
 * position, so a body left half read would have its remaining octets taken for the next header.
 */
#include "openpgp/PacketInputStream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "io/Exception.h"
#include "openpgp/PGPException.h"
#include "openpgp/PacketBodyInputStream.h"
#include "openpgp/SecureWipe.h"

namespace ornavel::pgp::openpgp {

namespace {

// Big-endian: the octets 0x01 0x00 give 256. With four octets at most, the value fits 32 bits.
uint32_t readLength(PacketInputStream& in, int octets) {
  uint32_t value = 0;
  for (int i = 0; i < octets; ++i) {
    const int c = in.readByte();
    if (c < 0) throw io::EOFException("truncated packet header");
    value = (value << 8) | static_cast<uint32_t>(c);
  }
  return value;
}

}  // namespace

PacketInputStream::PacketInputStream(io::InputStream& in) : m_in(in), m_buffer(kBufferSize) {}

PacketInputStream::~PacketInputStream() {
  secureWipe(m_buffer);
}

// Overwrites the buffer from its start, so call it only when m_position has reached m_limit;
// unread octets would be lost.
bool PacketInputStream::fill() {
  m_position = 0;
  m_limit = m_in.read(m_buffer.data(), m_buffer.size());
  return m_limit != 0;
}

size_t PacketInputStream::readRaw(uint8_t* buffer, size_t length) {
  if (length == 0) return 0;
  // Bypassing is possible only with the buffer used up, or octets would be delivered out of order.
  if (m_position == m_limit) {
    // Large reads bypass the buffer.
    if (length >= m_buffer.size()) return m_in.read(buffer, length);
    if (!fill()) return 0;
  }
  // Returns what is buffered, which may be less than asked; callers loop for more.
  const size_t n = std::min(length, m_limit - m_position);
  std::memcpy(buffer, m_buffer.data() + m_position, n);
  m_position += n;
  return n;
}

int PacketInputStream::nextPacketTag() {
  if (m_position == m_limit && !fill()) return -1;
  const uint8_t ctb = m_buffer[m_position];
  // RFC 4880 4.2: bit 7 is always set; bit 6 selects the new format.
  if ((ctb & 0x80) == 0) {
    static const char kHex[] = "0123456789abcdef";
    throw PGPException(std::string("invalid packet header octet 0x") + kHex[ctb >> 4] +
                       kHex[ctb & 15]);
  }
  // Both 0xC2 (new format) and 0x88 (old format) give tag 2: 0xC2 & 0x3F, and (0x88 >> 2) & 0x0F.
  return (ctb & 0x40) != 0 ? (ctb & 0x3F) : ((ctb >> 2) & 0x0F);
}

std::shared_ptr<PacketBodyInputStream> PacketInputStream::readPacket() {
  const int tag = nextPacketTag();
  if (tag < 0) throw io::EOFException("no packet");
  // Cannot meet the end of the stream: the peek above left this octet in the buffer.
  const int ctb = readByte();
  using Length = PacketBodyInputStream::Length;
  if ((ctb & 0x40) != 0) {
    // RFC 4880 4.2.2: new-format lengths.
    const int first = readByte();
    if (first < 0) throw io::EOFException("truncated packet header");
    const auto t = static_cast<uint8_t>(tag);
    if (first < 192) {
      return std::make_shared<PacketBodyInputStream>(*this, t, true, Length::kDefinite,
                                                     static_cast<uint32_t>(first));
    }
    if (first < 224) {
      const uint32_t second = readLength(*this, 1);
      return std::make_shared<PacketBodyInputStream>(
          *this, t, true, Length::kDefinite,
          ((static_cast<uint32_t>(first) - 192) << 8) + second + 192);
    }
    if (first == 255) {
      return std::make_shared<PacketBodyInputStream>(*this, t, true, Length::kDefinite,
                                                     readLength(*this, 4));
    }
    // RFC 4880 4.2.2.4: partial body lengths.
    return std::make_shared<PacketBodyInputStream>(*this, t, true, Length::kPartial,
                                                   uint32_t{1} << (first & 0x1F));
  }
  // RFC 4880 4.2.1: old-format lengths.
  const auto t = static_cast<uint8_t>(tag);
  // The low two bits choose 1, 2 or 4 length octets; 3 means no length, and the body then takes
  // everything up to the end of the stream.
  switch (ctb & 3) {
    case 0:
      return std::make_shared<PacketBodyInputStream>(*this, t, false, Length::kDefinite,
                                                     readLength(*this, 1));
    case 1:
      return std::make_shared<PacketBodyInputStream>(*this, t, false, Length::kDefinite,
                                                     readLength(*this, 2));
    case 2:
      return std::make_shared<PacketBodyInputStream>(*this, t, false, Length::kDefinite,
                                                     readLength(*this, 4));
    default:
      return std::make_shared<PacketBodyInputStream>(*this, t, false, Length::kIndeterminate, 0);
  }
}

}  // namespace ornavel::pgp::openpgp
