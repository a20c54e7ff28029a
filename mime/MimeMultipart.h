#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "activation/DataSource.h"
#include "io/ByteArrayInputStream.h"
#include "io/OutputStream.h"
#include "mime/MimeBodyPart.h"

namespace ornavel::pgp::mime {

// A multipart body (RFC 2046 5.1): read from a data source, split when its parts are first
// needed; or built from a subtype with a fresh boundary.
class MimeMultipart final : public activation::Content {
 public:
  // Fills a buffer with unpredictable bytes.
  using RandomSource = std::function<void(uint8_t*, size_t)>;

  // Reads nothing yet.
  explicit MimeMultipart(std::shared_ptr<const activation::DataSource> source);
  // No parts; media type "multipart/" + subtype (taken as it stands) + a boundary parameter made
  // of "----=_Part_" and 32 hex digits from the random source.
  MimeMultipart(std::string subtype, const RandomSource& random);

  // The full media type, boundary parameter included.
  std::string getContentType() const;
  // Split the body first (MessagingException when it cannot be split).
  size_t getCount();
  std::shared_ptr<MimeBodyPart> getBodyPart(size_t index);
  void addBodyPart(std::shared_ptr<MimeBodyPart> part);
  // Brings every part's derived headers up to date.
  void updateHeaders();
  // For each part "--" boundary CR LF, the part, CR LF; then "--" boundary "--" CR LF. No
  // preamble, no epilogue; never flushes.
  void writeTo(io::OutputStream& out) const;

 private:
  // Split lazily, also from const writeTo: the parts are a cache of the source's bytes.
  void parse() const;

  std::shared_ptr<const activation::DataSource> m_source;
  std::string m_contentType;
  mutable std::string m_boundary;  // without the two leading dashes
  mutable std::vector<std::shared_ptr<MimeBodyPart>> m_parts;
  mutable bool m_parsed;
};

}  // namespace ornavel::pgp::mime
