/*
 * Feeds compressed octets from the wrapped stream to zlib in blocks and hands out inflated ones on
 * demand. The zlib state and the unread part of m_input carry over from one read to the next. A
 * return of 0 for a non-empty buffer means the deflate data reached its own end mark.
 */
#include "openpgp/InflaterInputStream.h"

#include <zlib.h>

#include <climits>
#include <string>

#include "io/Exception.h"
#include "openpgp/PGPException.h"

namespace ornavel::pgp::openpgp {

InflaterInputStream::InflaterInputStream(std::shared_ptr<io::InputStream> in, Format format)
    : m_in(std::move(in)), m_stream(std::make_unique<z_stream_s>()), m_input(kInputSize) {
  // Negative window bits: raw deflate without the zlib wrapper.
  const int ret = inflateInit2(m_stream.get(), format == Format::kRaw ? -15 : 15);
  if (ret == Z_MEM_ERROR) throw io::OutOfMemoryError();
  if (ret != Z_OK) throw PGPException("cannot start inflating");
}

InflaterInputStream::~InflaterInputStream() {
  inflateEnd(m_stream.get());
}

size_t InflaterInputStream::read(uint8_t* buffer, size_t length) {
  if (length == 0 || m_ended) return 0;
  z_stream_s& z = *m_stream;
  z.next_out = buffer;
  z.avail_out = static_cast<uInt>(length > UINT_MAX ? UINT_MAX : length);
  const uInt wanted = z.avail_out;
  for (;;) {
    // Refill only once zlib has used the whole block: next_in points into m_input, so an earlier
    // refill would overwrite pending octets.
    if (z.avail_in == 0 && !m_inputEnded) {
      const size_t n = m_in->read(m_input.data(), m_input.size());
      if (n == 0) {
        m_inputEnded = true;
      } else {
        z.next_in = m_input.data();
        z.avail_in = static_cast<uInt>(n);
      }
    }
    const int ret = inflate(&z, Z_NO_FLUSH);
    const size_t produced = wanted - z.avail_out;
    if (ret == Z_STREAM_END) {
      m_ended = true;
      return produced;
    }
    if (ret == Z_MEM_ERROR) throw io::OutOfMemoryError();
    // Z_BUF_ERROR only says that no progress was possible; the loop then fetches more input, or
    // reports truncation once there is none.
    if (ret != Z_OK && ret != Z_BUF_ERROR) {
      throw PGPException(std::string("damaged compressed data: ") +
                         (z.msg != nullptr ? z.msg : "inflate failed"));
    }
    if (produced != 0) return produced;
    if (m_inputEnded && z.avail_in == 0) throw PGPException("truncated compressed data");
  }
}

}  // namespace ornavel::pgp::openpgp
