#pragma once

#include <memory>
#include <optional>
#include <string>

#include "activation/DataSource.h"
#include "io/ByteArrayInputStream.h"
#include "mime/MimePart.h"

namespace ornavel::pgp::mime {

// The parsed content of a part as a data source: its media type, and its body decoded by its
// transfer encoding, except that multipart and message bodies are given as they stand
// (RFC 2045 6.4: composite types are not encoded).
class MimePartDataSource final : public activation::DataSource {
 public:
  explicit MimePartDataSource(std::shared_ptr<const MimePart> part) : m_part(std::move(part)) {}

  // A new stream on every call. A transfer encoding that cannot be read or is not known fails
  // here (IOException); a body that does not decode fails while it is read.
  std::unique_ptr<io::InputStream> getInputStream() const override;
  std::unique_ptr<io::OutputStream> getOutputStream() override;
  std::string getContentType() const override { return m_part->getContentType(); }
  // The part's file name, or "".
  std::string getName() const override;

  const std::shared_ptr<const MimePart>& getPart() const { return m_part; }
  // The body range itself when the stream would give it unchanged, so that readers can refer
  // into the buffer instead of copying; none when decoding applies or cannot be decided.
  std::optional<io::ByteRange> undecodedBody() const;

 private:
  // The encoding to apply, or none.
  std::optional<std::string> restrictedEncoding() const;

  std::shared_ptr<const MimePart> m_part;
};

}  // namespace ornavel::pgp::mime
