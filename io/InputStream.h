#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ornavel::pgp::io {

// Pull-based byte stream. read() delivers at least one byte when length > 0, and 0 only at the
// end of the stream; a failure is an exception. Streams are read in blocks, never byte by byte
// through the virtual call.
class InputStream {
 public:
  InputStream() = default;
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;
  virtual ~InputStream() = default;

  virtual size_t read(uint8_t* buffer, size_t length) = 0;
};

// Reads until `length` bytes are in `buffer` or the stream ends; returns the count read.
size_t readFully(InputStream& in, uint8_t* buffer, size_t length);

// Appends the whole rest of the stream to `out`.
void readAll(InputStream& in, std::vector<uint8_t>& out);

// Reads and drops the rest of the stream.
void drain(InputStream& in);

}  // namespace ornavel::pgp::io
