/*
 * Turns one packet's framing into a plain byte stream. read() hands out octets of the current
 * chunk through the shared PacketInputStream and counts them off; when a partial chunk is used up,
 * nextChunk() takes the following length from that same reader. Octets must therefore be consumed
 * strictly in stream order.
 */
#include "openpgp/PacketBodyInputStream.h"

#include <algorithm>

#include "io/Exception.h"
#include "openpgp/PacketInputStream.h"

namespace ornavel::pgp::openpgp {

PacketBodyInputStream::PacketBodyInputStream(PacketInputStream& in, uint8_t tag, bool newFormat,
                                             Length form, uint32_t firstLength)
    : m_in(in), m_tag(tag), m_newFormat(newFormat), m_form(form), m_remaining(firstLength) {}

void PacketBodyInputStream::nextChunk() {
  // RFC 4880 4.2.2.4: each partial chunk is followed by another length; the last one is a
  // definite length (possibly zero).
  const int first = m_in.readByte();
  if (first < 0) throw io::EOFException("truncated partial packet length");
  if (first < 192) {
    m_remaining = static_cast<uint32_t>(first);
    m_form = Length::kDefinite;
  } else if (first < 224) {
    const int second = m_in.readByte();
    if (second < 0) throw io::EOFException("truncated partial packet length");
    // Two octets cover 192 to 8383: 192, 0 gives 192 and 223, 255 gives 31 * 256 + 255 + 192 =
    // 8383.
    m_remaining = ((static_cast<uint32_t>(first) - 192) << 8) + static_cast<uint32_t>(second) + 192;
    m_form = Length::kDefinite;
  } else if (first == 255) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const int c = m_in.readByte();
      if (c < 0) throw io::EOFException("truncated partial packet length");
      value = (value << 8) | static_cast<uint32_t>(c);
    }
    m_remaining = value;
    m_form = Length::kDefinite;
  } else {
    // 224 to 254 give a power of two: 0xE9 gives 1 << 9 = 512. The form stays partial, so another
    // length follows.
    m_remaining = uint32_t{1} << (first & 0x1F);
  }
}

size_t PacketBodyInputStream::read(uint8_t* buffer, size_t length) {
  if (length == 0 || m_ended) return 0;
  if (m_form == Length::kIndeterminate) {
    const size_t n = m_in.readRaw(buffer, length);
    if (n == 0) m_ended = true;
    return n;
  }
  // A closing definite length of zero needs the second pass, which ends the body.
  while (m_remaining == 0) {
    if (m_form != Length::kPartial) {
      m_ended = true;
      return 0;
    }
    nextChunk();
  }
  const size_t n = m_in.readRaw(buffer, std::min<size_t>(length, m_remaining));
  // Octets are still owed here, so an empty read means the stream broke off.
  if (n == 0) throw io::EOFException("truncated packet body");
  m_remaining -= static_cast<uint32_t>(n);
  return n;
}

}  // namespace ornavel::pgp::openpgp
