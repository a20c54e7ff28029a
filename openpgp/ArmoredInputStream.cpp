#include "openpgp/ArmoredInputStream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "io/Exception.h"
#include "openpgp/Radix64.h"

namespace ornavel::pgp::openpgp {

namespace {

[[noreturn]] void invalidArmour(const char* what) {
  throw io::IOException(std::string("invalid armour: ") + what);
}

// The decoding table pre-shifted to each position of a quantum; anything outside the alphabet
// sets the top octet, so one OR of four lookups decodes a quantum and tells whether it is one.
struct QuantumTables {
  uint32_t shifted[4][256];
};

QuantumTables makeQuantumTables() {
  QuantumTables t{};
  for (int c = 0; c < 256; ++c) {
    const uint32_t v = Radix64::kDecode[static_cast<size_t>(c)];
    for (int i = 0; i < 4; ++i) {
      t.shifted[i][c] = v < 64 ? v << (18 - 6 * i) : 0xFF000000u;
    }
  }
  return t;
}

const QuantumTables kQuantum = makeQuantumTables();

}  // namespace

ArmoredInputStream::ArmoredInputStream(io::InputStream& in) : m_in(in), m_buffer(kBufferSize) {
  skipHead();
}

bool ArmoredInputStream::fill() {
  m_position = 0;
  m_limit = m_in.read(m_buffer.data(), m_buffer.size());
  return m_limit != 0;
}

int ArmoredInputStream::nextByte() {
  if (m_position == m_limit && !fill()) return -1;
  return m_buffer[m_position++];
}

void ArmoredInputStream::skipHead() {
  // Everything up to and including the first line that begins with a dash.
  bool lineStart = true;
  bool dashLine = false;
  for (;;) {
    if (!lineStart && !dashLine) {
      // Skip the rest of an ordinary line in bulk.
      if (m_position == m_limit && !fill()) break;
      const auto* start = m_buffer.data() + m_position;
      const auto* lf = static_cast<const uint8_t*>(std::memchr(start, '\n', m_limit - m_position));
      if (lf == nullptr) {
        m_position = m_limit;
        continue;
      }
      m_position = static_cast<size_t>(lf - m_buffer.data()) + 1;
      lineStart = true;
      continue;
    }
    const int c = nextByte();
    if (c < 0) break;
    if (c == '\n') {
      if (dashLine) {
        // The armour headers, up to the first blank line.
        bool blank = true;
        for (;;) {
          const int h = nextByte();
          if (h < 0) break;
          if (h == '\n') {
            if (blank) return;
            blank = true;
          } else if (h != ' ' && h != '\t' && h != '\r') {
            blank = false;
          }
        }
        break;
      }
      lineStart = true;
      continue;
    }
    if (lineStart && c == '-') dashLine = true;
    lineStart = false;
  }
  // No armour: no data at all.
  m_ended = true;
}

uint8_t* ArmoredInputStream::emit(uint8_t* out, uint8_t* outEnd, uint32_t value, int octets) {
  uint8_t decoded[3] = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value)};
  const auto n = static_cast<size_t>(octets);
  const size_t direct = std::min(n, static_cast<size_t>(outEnd - out));
  std::memcpy(out, decoded, direct);
  if (direct < n) {
    // The caller's buffer is full: keep the rest (its CRC is taken here).
    m_pendingStart = 0;
    m_pendingEnd = n - direct;
    std::memcpy(m_pending, decoded + direct, m_pendingEnd);
    m_pendingNew = true;
  }
  return out + direct;
}

uint8_t* ArmoredInputStream::decode(uint8_t* out, uint8_t* outEnd) {
  const auto& table = Radix64::kDecode;
  const uint8_t* const base = m_buffer.data();
  const uint8_t* p = base + m_position;
  const uint8_t* const end = base + m_limit;
  while (p < end && out < outEnd && m_pendingStart == m_pendingEnd) {
    if (m_atLineStart) {
      if (*p == '=') {
        m_reachedChecksum = true;
        break;
      }
      if (*p == '-') {
        finishData();
        m_ended = true;
        break;
      }
      m_atLineStart = false;
    }
    if (m_count == 0 && !m_padded) {
      // Whole quanta in bulk, up to the first character that is not in the alphabet (the line
      // end, mostly) or the end of the input or of the caller's buffer.
      const auto& q = kQuantum.shifted;
      size_t quanta =
          std::min(static_cast<size_t>(end - p) / 4, static_cast<size_t>(outEnd - out) / 3);
      for (; quanta != 0; --quanta) {
        const uint32_t v = q[0][p[0]] | q[1][p[1]] | q[2][p[2]] | q[3][p[3]];
        if ((v >> 24) != 0) break;
        out[0] = static_cast<uint8_t>(v >> 16);
        out[1] = static_cast<uint8_t>(v >> 8);
        out[2] = static_cast<uint8_t>(v);
        out += 3;
        p += 4;
      }
      if (p == end || out == outEnd) break;
    }
    const uint8_t v = table[*p++];
    if (v < 64) {
      if (m_padded) invalidArmour("data after padding");
      m_quantum = (m_quantum << 6) | v;
      if (++m_count == 4) {
        out = emit(out, outEnd, m_quantum, 3);
        m_quantum = 0;
        m_count = 0;
      }
    } else if (v == Radix64::kLineEnd) {
      m_atLineStart = true;
    } else if (v == Radix64::kSpace) {
      // skipped
    } else if (v == Radix64::kPad) {
      if (m_padded) {
        if (m_padsNeeded == 0) invalidArmour("misplaced padding");
        --m_padsNeeded;
      } else if (m_count == 2) {
        out = emit(out, outEnd, (m_quantum >> 4) << 16, 1);
        m_padsNeeded = 1;
        m_padded = true;
      } else if (m_count == 3) {
        out = emit(out, outEnd, (m_quantum >> 2) << 8, 2);
        m_padded = true;
      } else {
        invalidArmour("misplaced padding");
      }
      if (m_count != 0) {
        m_quantum = 0;
        m_count = 0;
      }
    } else {
      invalidArmour("character outside the radix-64 alphabet");
    }
  }
  m_position = static_cast<size_t>(p - base);
  return out;
}

void ArmoredInputStream::finishData() {
  if (m_count != 0 || m_padsNeeded != 0) invalidArmour("truncated radix-64 data");
}

void ArmoredInputStream::checkChecksumLine() {
  finishData();
  std::string line;
  for (;;) {
    const int c = nextByte();
    if (c < 0 || c == '\n') break;
    if (line.size() == kMaxChecksumLine) invalidArmour("checksum line too long");
    line.push_back(static_cast<char>(c));
  }
  // '=' then four characters, white space after them allowed.
  size_t end = line.size();
  while (end > 1 && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) {
    --end;
  }
  if (end != 5) invalidArmour("malformed checksum line");
  uint32_t value = 0;
  for (size_t i = 1; i < 5; ++i) {
    const uint8_t v = Radix64::kDecode[static_cast<uint8_t>(line[i])];
    if (v >= 64) invalidArmour("malformed checksum line");
    value = (value << 6) | v;
  }
  if (value != m_crc.value()) throw io::IOException("crc check failed in armored message");
}

size_t ArmoredInputStream::read(uint8_t* buffer, size_t length) {
  size_t produced = 0;
  while (produced < length) {
    if (m_pendingStart < m_pendingEnd) {
      const size_t n = std::min(length - produced, m_pendingEnd - m_pendingStart);
      std::memcpy(buffer + produced, m_pending + m_pendingStart, n);
      m_pendingStart += n;
      produced += n;
      continue;
    }
    if (m_ended) break;
    if (m_position == m_limit) {
      // Hand out what we have before waiting for more input.
      if (produced != 0) break;
      if (!fill()) {
        finishData();
        m_ended = true;
        break;
      }
    }
    uint8_t* start = buffer + produced;
    uint8_t* end = decode(start, buffer + length);
    // In stream order: what was written, then what was kept back.
    m_crc.update(start, static_cast<size_t>(end - start));
    if (m_pendingNew) {
      m_crc.update(m_pending, m_pendingEnd);
      m_pendingNew = false;
    }
    produced += static_cast<size_t>(end - start);
    if (m_reachedChecksum) {
      m_reachedChecksum = false;
      m_ended = true;
      checkChecksumLine();
    }
  }
  return produced;
}

}  // namespace ornavel::pgp::openpgp
