/*
 * Turns base64 text into bytes, one source block per decodeBlock() call, which the base class's
 * read() makes whenever its output is used up. A table sorts each character into a sextet value, a
 * skip or the pad. Sextets of an unfinished quantum are carried between blocks in m_bits and
 * m_count, until endData() settles them at the pad or the end of the source.
 */
#include "mime/Base64DecoderStream.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ornavel::pgp::mime {

namespace {

constexpr size_t kBlock = 8192;
constexpr int8_t kSkip = -1;
constexpr int8_t kPad = -2;

constexpr std::array<int8_t, 256> makeTable() {
  std::array<int8_t, 256> table{};
  for (auto& entry : table) entry = kSkip;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int8_t i = 0; i < 64; ++i) table[static_cast<uint8_t>(alphabet[i])] = i;
  table['='] = kPad;
  return table;
}

constexpr std::array<int8_t, 256> kTable = makeTable();

}  // namespace

Base64DecoderStream::Base64DecoderStream(std::unique_ptr<io::InputStream> source)
    : BlockDecoderStream(std::move(source), kBlock) {
  // The spare bytes are for carried sextets: 3 from the block before and 8191 ahead of a pad make
  // 6144 bytes, and endData() adds one more.
  m_out.resize(kBlock / 4 * 3 + 3);
}

bool Base64DecoderStream::decodeBlock() {
  if (m_ended) return false;
  m_outPosition = 0;
  m_outLimit = 0;
  const size_t got = m_source->read(m_in.data(), m_in.size());
  if (got == 0) {
    endData();
    // True although no bytes may have come: read() checks the positions again, and the next call
    // returns false through m_ended.
    return true;
  }
  uint8_t* out = m_out.data();
  size_t produced = 0;
  uint32_t bits = m_bits;
  unsigned count = m_count;
  for (size_t i = 0; i < got; ++i) {
    const int8_t value = kTable[m_in[i]];
    if (value >= 0) {
      bits = (bits << 6) | static_cast<uint32_t>(value);
      if (++count == 4) {
        out[produced++] = static_cast<uint8_t>(bits >> 16);
        out[produced++] = static_cast<uint8_t>(bits >> 8);
        out[produced++] = static_cast<uint8_t>(bits);
        bits = 0;
        count = 0;
      }
    } else if (value == kPad) {
      // RFC 2045 6.8: "=" marks the end of the data; whatever follows is not read.
      m_bits = bits;
      m_count = count;
      m_outLimit = produced;
      endData();
      return true;
    }
  }
  m_bits = bits;
  m_count = count;
  m_outLimit = produced;
  return true;
}

// Emits the bytes held whole by a final quantum of two or three sextets.
void Base64DecoderStream::endData() {
  m_ended = true;
  uint8_t* out = m_out.data() + m_outLimit;
  // Two sextets hold 12 bits, one byte and 4 bits to drop: "TQ" is 0x4D0 and yields 0x4D. A lone
  // sextet holds no whole byte and yields nothing.
  if (m_count == 2) {
    out[0] = static_cast<uint8_t>(m_bits >> 4);
    m_outLimit += 1;
  } else if (m_count == 3) {
    out[0] = static_cast<uint8_t>(m_bits >> 10);
    out[1] = static_cast<uint8_t>(m_bits >> 2);
    m_outLimit += 2;
  }
  m_bits = 0;
  m_count = 0;
}

}  // namespace ornavel::pgp::mime
