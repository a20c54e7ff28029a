#pragma once

#include "io/ByteArrayInputStream.h"
#include "io/InputStream.h"
#include "mime/MimePart.h"

namespace ornavel::pgp::mime {

// A body part: a header block and a body. Any bytes yield a part.
class MimeBodyPart final : public MimePart {
 public:
  // An empty part: no content, no headers. Content-Type comes before Content-Transfer-Encoding
  // when saving adds them.
  MimeBodyPart();
  // The header block and body of the range, referring into its buffer.
  explicit MimeBodyPart(const io::ByteRange& entity) : MimePart(entity) {}
  // Reads the stream whole into a new buffer, then as above.
  explicit MimeBodyPart(io::InputStream& in);
};

}  // namespace ornavel::pgp::mime
