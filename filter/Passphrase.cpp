/*
 * Loads a passphrase from the first line of a file named by an environment variable, giving an
 * empty one when the variable is unset. The bytes sit in a growable buffer that is wiped when
 * outgrown or destroyed.
 */
#include "filter/Passphrase.h"

#include <string.h>
#include <cstdlib>
#include <cstring>

#include "io/FileStreams.h"

namespace ornavel::pgp {

namespace {

constexpr const char* kVariable = "PGP_PASSPHRASE_FILE";

}  // namespace

Passphrase Passphrase::fromEnvironment() {
  const char* path = std::getenv(kVariable);
  if (path == nullptr) return Passphrase();
  return fromFile(path);
}

Passphrase Passphrase::fromFile(const char* path) {
  Passphrase passphrase;
  io::FileInputStream file(path);
  uint8_t chunk[256];
  bool lineEnded = false;
  while (!lineEnded) {
    size_t n = file.read(chunk, sizeof chunk);
    if (n == 0) break;
    auto* lf = static_cast<uint8_t*>(std::memchr(chunk, '\n', n));
    if (lf != nullptr) {
      // Keeps only what precedes the line feed: "abc\nxy" gives n = 3.
      n = static_cast<size_t>(lf - chunk);
      lineEnded = true;
    }
    passphrase.append(chunk, n);
  }
  // Unlike memset, explicit_bzero is not optimised away when the buffer is never read again.
  explicit_bzero(chunk, sizeof chunk);
  file.close();
  // Checked after the loop because CR and LF may arrive in different chunks. A final CR without LF
  // is kept.
  if (lineEnded && passphrase.m_size != 0 && passphrase.m_bytes[passphrase.m_size - 1] == '\r') {
    passphrase.m_bytes[--passphrase.m_size] = 0;
  }
  return passphrase;
}

Passphrase::Passphrase(Passphrase&& other) noexcept
    : m_bytes(std::move(other.m_bytes)), m_size(other.m_size), m_capacity(other.m_capacity) {
  other.m_size = 0;
  other.m_capacity = 0;
}

Passphrase::~Passphrase() {
  if (m_bytes) explicit_bzero(m_bytes.get(), m_capacity);
}

// Grows by copying into a new buffer and wiping the old, so no stale copy is left behind.
void Passphrase::append(const uint8_t* data, size_t length) {
  if (length == 0) return;
  if (m_capacity - m_size < length) {
    // Doubling from 64, a first append of 256 bytes passes 128 and stops at 256.
    size_t capacity = m_capacity == 0 ? 64 : m_capacity;
    while (capacity - m_size < length) capacity *= 2;
    auto bytes = std::make_unique<uint8_t[]>(capacity);
    if (m_size != 0) std::memcpy(bytes.get(), m_bytes.get(), m_size);
    if (m_bytes) explicit_bzero(m_bytes.get(), m_capacity);
    m_bytes = std::move(bytes);
    m_capacity = capacity;
  }
  std::memcpy(m_bytes.get() + m_size, data, length);
  m_size += length;
}

}  // namespace ornavel::pgp
