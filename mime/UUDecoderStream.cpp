/*
 * Uudecoding as a line-driven state machine. decodeBlock() reads a block from the source, gathers
 * characters in m_line and calls endLine() at each line end, which moves m_state on or has
 * decodeLine() append bytes to m_out. The line, its length, m_afterCR and m_state are members, so
 * a line or a CR LF pair may be split between two reads. fail() only records a failure;
 * decodeBlock() throws it once there are no decoded bytes left to deliver.
 */
#include "mime/UUDecoderStream.h"

#include <algorithm>
#include <cstring>

#include "io/Exception.h"

namespace ornavel::pgp::mime {

namespace {

constexpr size_t kBlock = 8192;
// A data line holds at most 1 + 84 characters (63 bytes); the rest of a longer line is ignored,
// so only this much of any line is kept.
constexpr size_t kLineKept = 128;

// Keeps the low six bits, so a backquote (0x60) gives 0 just as a space does, and 'M' (0x4D) gives
// 45.
inline unsigned sextet(char c) {
  return static_cast<unsigned>(c - ' ') & 0x3F;
}

}  // namespace

UUDecoderStream::UUDecoderStream(std::unique_ptr<io::InputStream> source)
    : BlockDecoderStream(std::move(source), kBlock) {
  m_line.reserve(kLineKept);
}

bool UUDecoderStream::decodeBlock() {
  if (m_state == State::kFailed) throw io::IOException(m_failure);
  if (m_state == State::kDone) return false;
  m_out.clear();
  m_outPosition = 0;
  m_outLimit = 0;
  const size_t got = m_source->read(m_in.data(), m_in.size());
  if (got == 0) {
    // The input may stop without a line end. Handling the last line first lets a final "end" still
    // reach kDone, where the switch adds no failure.
    if (m_lineLength > 0) endLine();
    switch (m_state) {
      case State::kPrefix:
        fail("UUDecoder: Missing begin");
        break;
      case State::kBody:
        fail("UUDecoder: Missing end at EOF");
        break;
      case State::kAfterZero:
        fail("UUDecoder: Missing End after count 0 line");
        break;
      case State::kDone:
      case State::kFailed:
        break;
    }
  }
  for (size_t i = 0; i < got && m_state != State::kDone && m_state != State::kFailed; ++i) {
    const uint8_t c = m_in[i];
    if (c == '\n' && m_afterCR) {
      m_afterCR = false;
      continue;
    }
    m_afterCR = false;
    if (c == '\r' || c == '\n') {
      m_afterCR = c == '\r';
      endLine();
    } else {
      if (m_line.size() < kLineKept) m_line.push_back(static_cast<char>(c));
      // Dropped characters count too, so the length tests in endLine() and decodeLine() see the
      // true length.
      ++m_lineLength;
    }
  }
  m_outLimit = m_out.size();
  // The lines decoded before a failure are delivered first.
  if (m_state == State::kFailed && m_out.empty()) throw io::IOException(m_failure);
  return true;
}

void UUDecoderStream::fail(const char* message) {
  m_state = State::kFailed;
  m_failure = message;
}

void UUDecoderStream::endLine() {
  const bool isEnd = m_lineLength == 3 && m_line == "end";
  switch (m_state) {
    case State::kPrefix:
      if (m_line.compare(0, 5, "begin") == 0 &&
          (m_lineLength == 5 || m_line[5] == ' ' || m_line[5] == '\t')) {
        m_state = State::kBody;
      }
      break;
    case State::kBody:
      // Tested before decoding, since the 'e' would otherwise be taken as a length of 5.
      if (isEnd) {
        m_state = State::kDone;
      } else if (m_lineLength > 0) {
        decodeLine();
      }
      break;
    case State::kAfterZero:
      if (isEnd) {
        m_state = State::kDone;
      } else {
        fail("UUDecoder: Missing End after count 0 line");
      }
      break;
    case State::kDone:
    case State::kFailed:
      break;
  }
  m_line.clear();
  m_lineLength = 0;
}

void UUDecoderStream::decodeLine() {
  if (static_cast<uint8_t>(m_line[0]) < ' ') return fail("UUDecoder: Buffer format error");
  const unsigned count = sextet(m_line[0]);
  if (count == 0) {
    m_state = State::kAfterZero;
    return;
  }
  // Characters needed for count bytes, rounded up: 1 byte needs 2, 2 need 3, 3 need 4, 45 need 60.
  // The highest count, 63, needs 84, so a line that passes the test below has all of them in
  // m_line and the reads in the loop stay inside it.
  const size_t need = (count * 8 + 5) / 6;
  if (m_lineLength < need + 1) return fail("UUDecoder: Short buffer error");
  // Four characters give three bytes; a short last group gives what count still asks for.
  const char* p = m_line.data() + 1;
  unsigned produced = 0;
  while (produced < count) {
    unsigned a = sextet(*p++);
    unsigned b = sextet(*p++);
    m_out.push_back(static_cast<uint8_t>(a << 2 | b >> 4));
    if (++produced == count) break;
    a = b;
    b = sextet(*p++);
    m_out.push_back(static_cast<uint8_t>((a << 4 | b >> 2) & 0xFF));
    if (++produced == count) break;
    a = b;
    b = sextet(*p++);
    m_out.push_back(static_cast<uint8_t>((a << 6 | b) & 0xFF));
    ++produced;
  }
}

}  // namespace ornavel::pgp::mime
