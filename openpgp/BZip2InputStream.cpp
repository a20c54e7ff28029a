/*
 * Drives libbz2 from read(): the library writes straight into the caller's buffer, m_input is
 * refilled when used up, and the call returns as soon as there is some output, so a read may give
 * less than asked. m_stream keeps the place in m_input between calls.
 */
#include "openpgp/BZip2InputStream.h"

#include <bzlib.h>

#include <climits>

#include "io/Exception.h"
#include "openpgp/PGPException.h"

namespace ornavel::pgp::openpgp {

struct BZip2InputStream::State {
  // Zeroed, which makes libbz2 use its default allocator.
  bz_stream stream{};
};

BZip2InputStream::BZip2InputStream(std::shared_ptr<io::InputStream> in)
    : m_in(std::move(in)), m_stream(std::make_unique<State>()), m_input(kInputSize) {
  const int ret = BZ2_bzDecompressInit(&m_stream->stream, 0, 0);
  if (ret == BZ_MEM_ERROR) throw io::OutOfMemoryError();
  if (ret != BZ_OK) throw PGPException("cannot start BZip2 decompression");
}

BZip2InputStream::~BZip2InputStream() {
  BZ2_bzDecompressEnd(&m_stream->stream);
}

size_t BZip2InputStream::read(uint8_t* buffer, size_t length) {
  if (length == 0 || m_ended) return 0;
  bz_stream& bz = m_stream->stream;
  bz.next_out = reinterpret_cast<char*>(buffer);
  bz.avail_out = static_cast<unsigned>(length > UINT_MAX ? UINT_MAX : length);
  const unsigned wanted = bz.avail_out;
  for (;;) {
    if (bz.avail_in == 0 && !m_inputEnded) {
      const size_t n = m_in->read(m_input.data(), m_input.size());
      if (n == 0) {
        m_inputEnded = true;
      } else {
        bz.next_in = reinterpret_cast<char*>(m_input.data());
        bz.avail_in = static_cast<unsigned>(n);
      }
    }
    const int ret = BZ2_bzDecompress(&bz);
    const size_t produced = wanted - bz.avail_out;
    if (ret == BZ_STREAM_END) {
      // Later reads then return 0 without calling libbz2, which reports an error for a stream that
      // has already ended.
      m_ended = true;
      return produced;
    }
    if (ret == BZ_MEM_ERROR) throw io::OutOfMemoryError();
    if (ret != BZ_OK) throw PGPException("damaged BZip2 compressed data");
    if (produced != 0) return produced;
    // Tested after the call, since libbz2 can still hold output when the input has run out; only
    // no input and no output together mean truncation.
    if (m_inputEnded && bz.avail_in == 0) throw PGPException("truncated compressed data");
  }
}

}  // namespace ornavel::pgp::openpgp
