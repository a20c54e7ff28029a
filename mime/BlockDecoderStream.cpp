/*
 * Serves reads from the decoded block and has the subclass decode the next one when it is used up.
 */
#include "mime/BlockDecoderStream.h"

#include <algorithm>
#include <cstring>

namespace ornavel::pgp::mime {

BlockDecoderStream::BlockDecoderStream(std::unique_ptr<io::InputStream> source, size_t blockSize)
    : m_source(std::move(source)), m_in(blockSize) {}

size_t BlockDecoderStream::read(uint8_t* buffer, size_t length) {
  if (length == 0) return 0;
  // A loop, because a block may decode to nothing, and returning 0 for it would signal the end of
  // the stream.
  while (m_outPosition == m_outLimit) {
    if (!decodeBlock()) return 0;
  }
  const size_t count = std::min(length, m_outLimit - m_outPosition);
  std::memcpy(buffer, m_out.data() + m_outPosition, count);
  m_outPosition += count;
  return count;
}

}  // namespace ornavel::pgp::mime
