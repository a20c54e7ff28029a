#pragma once

#include <cstddef>
#include <cstdint>

#include "io/InputStream.h"

namespace ornavel::pgp::openpgp {

class PacketInputStream;

// The body of one packet, ending at the packet's end: a definite length, the chunks of partial
// body lengths joined (RFC 4880 4.2.2.4), or, for the old format's indeterminate length, the
// end of the stream. A body cut short is an EOFException.
class PacketBodyInputStream final : public io::InputStream {
 public:
  enum class Length { kDefinite, kPartial, kIndeterminate };

  PacketBodyInputStream(PacketInputStream& in, uint8_t tag, bool newFormat, Length form,
                        uint32_t firstLength);

  uint8_t tag() const { return m_tag; }
  bool isNewFormat() const { return m_newFormat; }

  size_t read(uint8_t* buffer, size_t length) override;

 private:
  // Reads the length of the next partial chunk.
  void nextChunk();

  PacketInputStream& m_in;
  uint8_t m_tag;
  bool m_newFormat;
  Length m_form;
  uint32_t m_remaining;  // octets left in the current chunk
  bool m_ended = false;
};

}  // namespace ornavel::pgp::openpgp
