#include "mime/MimeBodyPart.h"

#include <vector>

namespace ornavel::pgp::mime {

namespace {

io::ByteRange readWhole(io::InputStream& in) {
  std::vector<uint8_t> bytes;
  io::readAll(in, bytes);
  return io::ByteRange(io::shareBytes(std::move(bytes)));
}

}  // namespace

MimeBodyPart::MimeBodyPart() {
  // Places without text, so that the derived headers land in this order.
  addHeader("Content-Type", std::nullopt);
  addHeader("Content-Transfer-Encoding", std::nullopt);
}

MimeBodyPart::MimeBodyPart(io::InputStream& in) : MimePart(readWhole(in)) {}

}  // namespace ornavel::pgp::mime
