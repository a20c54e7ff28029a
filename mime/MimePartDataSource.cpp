/*
 * Presents a part's parsed body as a decoded stream or, where no decoding applies, as the bare
 * range. Both ways rest on one shared decision about the encoding, so they agree on when the bytes
 * stand as they are. The part is asked anew on each call, so header changes take effect on the
 * next one.
 */
#include "mime/MimePartDataSource.h"

#include "io/Exception.h"
#include "mime/Ascii.h"
#include "mime/ContentType.h"
#include "mime/MessagingException.h"
#include "mime/MimeUtility.h"

namespace ornavel::pgp::mime {

namespace {

bool isIdentity(const std::string& encoding) {
  return equalsIgnoreCase(encoding, "7bit") || equalsIgnoreCase(encoding, "8bit") ||
         equalsIgnoreCase(encoding, "binary");
}

}  // namespace

std::optional<std::string> MimePartDataSource::restrictedEncoding() const {
  auto encoding = m_part->getEncoding();
  // Identity encodings return before the media type is parsed, since it could not change the
  // outcome.
  if (!encoding || isIdentity(*encoding)) return encoding;
  try {
    const ContentType type(m_part->getContentType());
    static const ContentType kMultipartAny("multipart", "*");
    static const ContentType kMessageAny("message", "*");
    if (kMultipartAny.match(type) || kMessageAny.match(type)) return std::nullopt;
  } catch (const ParseException&) {
    // A type that does not parse is decoded as any other.
  }
  return encoding;
}

std::unique_ptr<io::InputStream> MimePartDataSource::getInputStream() const {
  std::unique_ptr<io::InputStream> body =
      std::make_unique<io::SharedByteInputStream>(m_part->getBodyRange());
  try {
    const auto encoding = restrictedEncoding();
    if (!encoding) return body;
    return decode(std::move(body), *encoding);
  } catch (const MessagingException& e) {
    // Users of a data source handle io exceptions, so a bad encoding is reported as one.
    throw io::IOException(e.message());
  }
}

std::optional<io::ByteRange> MimePartDataSource::undecodedBody() const {
  try {
    const auto encoding = restrictedEncoding();
    // A base64 text/plain body gives none here, while a base64 multipart/mixed body gives its
    // range, because restrictedEncoding drops the encoding.
    if (!encoding || isIdentity(*encoding)) return m_part->getBodyRange();
  } catch (const MessagingException&) {
    // getInputStream reports it.
  }
  return std::nullopt;
}

std::unique_ptr<io::OutputStream> MimePartDataSource::getOutputStream() {
  throw io::IOException("cannot write to a MIME part's data source");
}

std::string MimePartDataSource::getName() const {
  return m_part->getFileName().value_or("");
}

}  // namespace ornavel::pgp::mime
