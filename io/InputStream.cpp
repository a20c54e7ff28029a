/*
 * Loops over read() that fill a buffer, collect a stream or drop it, relying on 0 to mean the end.
 */
#include "io/InputStream.h"

namespace ornavel::pgp::io {

size_t readFully(InputStream& in, uint8_t* buffer, size_t length) {
  size_t done = 0;
  while (done < length) {
    size_t n = in.read(buffer + done, length - done);
    if (n == 0) break;
    done += n;
  }
  return done;
}

void readAll(InputStream& in, std::vector<uint8_t>& out) {
  constexpr size_t kChunk = 65536;
  for (;;) {
    size_t used = out.size();
    // Grows by a full chunk, then cuts back to what came: 100 bytes held and 10 read go 100,
    // 65636, 110.
    out.resize(used + kChunk);
    size_t n = in.read(out.data() + used, kChunk);
    out.resize(used + n);
    if (n == 0) return;
  }
}

void drain(InputStream& in) {
  uint8_t buffer[8192];
  while (in.read(buffer, sizeof buffer) != 0) {
  }
}

}  // namespace ornavel::pgp::io
