/*
 * Decodes quoted-printable data block by block with a state machine whose state lasts between
 * calls, so an escape or soft line break cut by a block boundary is resumed in the next block.
 * Blanks are held back until a later byte shows whether they stand inside a line or end it.
 * Malformed escapes come out as literal text instead of failing, and the end of the input settles
 * what is still pending.
 */
#include "mime/QuotedPrintableDecoderStream.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ornavel::pgp::mime {

namespace {

constexpr size_t kBlock = 8192;

constexpr std::array<int8_t, 256> makeHexTable() {
  std::array<int8_t, 256> table{};
  // Zero is the value of the digit '0', so other bytes need -1 to be told apart.
  for (auto& entry : table) entry = -1;
  for (int8_t i = 0; i < 10; ++i) table[static_cast<uint8_t>('0' + i)] = i;
  for (int8_t i = 0; i < 6; ++i) {
    table[static_cast<uint8_t>('A' + i)] = static_cast<int8_t>(10 + i);
    table[static_cast<uint8_t>('a' + i)] = static_cast<int8_t>(10 + i);
  }
  return table;
}

constexpr std::array<int8_t, 256> kHex = makeHexTable();

inline bool isBlank(uint8_t c) {
  return c == ' ' || c == '\t';
}

}  // namespace

QuotedPrintableDecoderStream::QuotedPrintableDecoderStream(std::unique_ptr<io::InputStream> source)
    : BlockDecoderStream(std::move(source), kBlock) {}

bool QuotedPrintableDecoderStream::decodeBlock() {
  if (m_ended) return false;
  m_outPosition = 0;
  m_outLimit = 0;
  const size_t got = m_source->read(m_in.data(), m_in.size());
  if (got == 0) {
    // May leave no output at all; true is returned even so, and the next call reports the end.
    endData();
    return true;
  }
  // Each input byte yields at most one output byte, plus what was held back before the block.
  m_out.resize(got + m_blanks.size() + 2);
  // Taken after the resize, which can move the buffer. The 2 extra bytes cover an "=" and a first
  // digit left pending by the previous block.
  uint8_t* out = m_out.data();
  size_t produced = 0;
  auto emitBlanks = [&] {
    std::memcpy(out + produced, m_blanks.data(), m_blanks.size());
    produced += m_blanks.size();
    m_blanks.clear();
  };

  size_t i = 0;
  while (i < got) {
    const uint8_t c = m_in[i];
    switch (m_state) {
      case State::kText:
        if (isBlank(c)) {
          m_blanks.push_back(static_cast<char>(c));
        } else if (c == '\r' || c == '\n') {
          // Blanks before a line break are dropped: "a", two spaces and CR LF give "a" CR LF.
          m_blanks.clear();
          out[produced++] = c;
        } else {
          // The line goes on, so its blanks are real and must precede this byte, even when it
          // opens an escape.
          if (!m_blanks.empty()) emitBlanks();
          if (c == '=') {
            m_state = State::kEquals;
          } else {
            out[produced++] = c;
          }
        }
        ++i;
        break;
      case State::kEquals:
        if (kHex[c] >= 0) {
          m_firstHex = c;
          m_state = State::kEqualsHex;
          ++i;
        } else if (c == '\r') {
          m_state = State::kSoftCR;
          ++i;
        } else if (c == '\n') {
          m_state = State::kText;
          ++i;
        } else if (isBlank(c)) {
          m_blanks.push_back(static_cast<char>(c));
          m_state = State::kEqualsBlanks;
          ++i;
        } else {
          out[produced++] = '=';
          m_state = State::kText;  // c is read again as text
        }
        break;
      case State::kEqualsHex:
        if (kHex[c] >= 0) {
          // "=C3" gives 12 << 4 | 3, which is 195.
          out[produced++] = static_cast<uint8_t>(kHex[m_firstHex] << 4 | kHex[c]);
          ++i;
        } else {
          // The current byte is not consumed: "=4G" puts out "=4" here, then reads "G" again as
          // text.
          out[produced++] = '=';
          out[produced++] = m_firstHex;
        }
        m_state = State::kText;
        break;
      case State::kEqualsBlanks:
        if (isBlank(c)) {
          m_blanks.push_back(static_cast<char>(c));
          ++i;
        } else if (c == '\r' || c == '\n') {
          m_blanks.clear();
          // A soft break puts out nothing, and blanks between the "=" and the line end vanish with
          // it.
          m_state = c == '\r' ? State::kSoftCR : State::kText;
          ++i;
        } else {
          // Not a soft break after all: the "=" stands, its blanks may still end the line.
          out[produced++] = '=';
          // The blanks stay held and the byte is read again as text, which emits them after the
          // "=": "= x" comes out unchanged.
          m_state = State::kText;
        }
        break;
      case State::kSoftCR:
        // A CR without LF also counts as a soft break; the byte after it is then kept as text.
        if (c == '\n') ++i;
        m_state = State::kText;
        break;
    }
  }
  m_outLimit = produced;
  return true;
}

void QuotedPrintableDecoderStream::endData() {
  m_ended = true;
  // Blanks at the end of the data end its last line; an "=" there is a final soft break.
  m_blanks.clear();
  // Data ending in "=4" keeps both characters, as no second digit can follow.
  if (m_state == State::kEqualsHex) {
    m_out.resize(2);
    m_out[0] = '=';
    m_out[1] = m_firstHex;
    m_outLimit = 2;
  }
  m_state = State::kText;
}

}  // namespace ornavel::pgp::mime
