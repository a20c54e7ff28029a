/*
 * Keeps a MIME entity in one of two states, decided by whether m_dataHandler is set: a parsed body
 * held as a byte range, or content supplied by a handler. For a handler, updating the headers
 * derives the media type and transfer encoding from the content, and writing later reads the
 * encoding back from those headers to pick an encoder. So the headers must be updated between
 * setting a handler and writing, or the content goes out unencoded unless an encoding was set by
 * hand. A parsed part is written from its body range without looking at its encoding.
 */
#include "mime/MimePart.h"

#include "mime/Ascii.h"
#include "mime/Base64EncoderStream.h"
#include "mime/ContentType.h"
#include "mime/EncodingChooser.h"
#include "mime/HeaderTokenizer.h"
#include "mime/MessagingException.h"
#include "mime/MimeCharset.h"
#include "mime/MimeMultipart.h"
#include "mime/MimePartDataSource.h"
#include "mime/QuotedPrintableEncoderStream.h"

namespace ornavel::pgp::mime {

namespace {

const ContentType kMultipartAny("multipart", "*");
const ContentType kMessageRfc822("message", "rfc822");
const ContentType kMessageAny("message", "*");
const ContentType kTextAny("text", "*");

constexpr std::string_view kContentType = "Content-Type";
constexpr std::string_view kTransferEncoding = "Content-Transfer-Encoding";

// Passes writes on but keeps an encoder's flush from reaching the caller's stream: writing
// never flushes, the caller does.
class NoFlush final : public io::OutputStream {
 public:
  explicit NoFlush(io::OutputStream& out) : m_out(out) {}
  using io::OutputStream::write;
  void write(const uint8_t* data, size_t length) override { m_out.write(data, length); }
  void flush() override {}

 private:
  io::OutputStream& m_out;
};

// Writes the handler's content through an encoder. On a failure what was encoded so far still
// goes out before the failure passes on.
template <class Encoder>
void writeEncoded(const activation::DataHandler& handler, io::OutputStream& out) {
  // Declared before the encoder so that it outlives the encoder writing through it.
  NoFlush sink(out);
  Encoder encoder(sink);
  try {
    handler.writeTo(encoder);
  } catch (...) {
    encoder.flush();
    throw;
  }
  // Reached only when the whole content was written; the failure path flushes without finishing.
  encoder.finish();
  encoder.flush();
}

// RFC 2183: disposition-type *(";" parameter)
std::optional<std::string> dispositionFileName(const std::string& value) {
  HeaderTokenizer tokens(value);
  auto token = tokens.next();
  if (token.type != HeaderTokenizer::Token::kAtom)
    throw ParseException("Expected disposition, got " + token.value);
  // ParameterList expects text that starts with ';': for "attachment; filename=a.txt" the
  // remainder is "; filename=a.txt" and the result is "a.txt". A bare "attachment" gives none.
  return ParameterList(tokens.getRemainder()).get("filename");
}

}  // namespace

MimePart::MimePart(const io::ByteRange& entity) {
  size_t bodyOffset = 0;
  // Sets bodyOffset to where the body starts, so it must run before the range is cut.
  m_headers = InternetHeaders::parse(entity.data(), entity.size(), bodyOffset);
  m_body = entity.sub(bodyOffset);
}

std::string MimePart::getContentType() const {
  auto type = getHeader(kContentType, std::nullopt);
  return type ? *type : "text/plain";
}

std::optional<std::string> MimePart::getEncoding() const {
  auto value = getHeader(kTransferEncoding, std::nullopt);
  if (!value) return std::nullopt;
  const std::string trimmed(trimControls(*value));
  // A plain known name skips the tokenizer. The header's own spelling is returned, "BASE64" for
  // instance, so callers must compare without regard to case.
  for (const char* known : {"7bit", "8bit", "quoted-printable", "binary", "base64"}) {
    if (equalsIgnoreCase(trimmed, known)) return trimmed;
  }
  // RFC 2045 6.1: the mechanism is a token; comments may stand around it.
  HeaderTokenizer tokens(trimmed);
  for (;;) {
    auto token = tokens.next();
    if (token.type == HeaderTokenizer::Token::kEof) break;
    if (token.type == HeaderTokenizer::Token::kAtom) return token.value;
  }
  // Without any atom, as in an empty value, the text itself is returned; decode and writeTo then
  // treat it as an unknown encoding.
  return trimmed;
}

std::optional<std::string> MimePart::getFileName() const {
  std::optional<std::string> name;
  if (auto disposition = getHeader("Content-Disposition", std::nullopt)) {
    try {
      name = dispositionFileName(*disposition);
    } catch (const ParseException&) {
      // The empty string is not the same as none: the part still counts as named when an encoding
      // is chosen, and the "name" parameter is not consulted.
      return std::string();
    }
  }
  if (!name) {
    if (auto type = getHeader(kContentType, std::nullopt)) {
      // Unlike a bad Content-Disposition, a Content-Type that does not parse leaves the part
      // without a name.
      try {
        name = ContentType(*type).getParameter("name");
      } catch (const ParseException&) {
      }
    }
  }
  return name;
}

std::shared_ptr<activation::DataHandler> MimePart::getDataHandler() const {
  if (m_dataHandler) return m_dataHandler;
  // The handler is not stored, because a non-null m_dataHandler would turn this into a part with
  // set content. The source shares ownership of the part, so the part must already be held by a
  // shared_ptr.
  return std::make_shared<activation::DataHandler>(
      std::make_shared<MimePartDataSource>(shared_from_this()));
}

void MimePart::setDataHandler(std::shared_ptr<activation::DataHandler> handler) {
  m_dataHandler = std::move(handler);
  // The old body goes together with the two headers that described it, so updateHeaders can derive
  // both afresh. Other headers, Content-Disposition among them, stay as they are. A null handler
  // leaves a parsed part with an empty body.
  m_body = io::ByteRange();
  removeHeader(kContentType);
  removeHeader(kTransferEncoding);
}

namespace {

// Multiparts nest by recursion; a hostile body could nest deep enough to exhaust the stack.
// Real mail stays far below this.
constexpr int kMaxNesting = 100;

void updateMultipart(const activation::DataHandler& handler, const std::string& type) {
  // The recursion passes through MimeMultipart::updateHeaders and back into each part, so the
  // depth travels in a per-thread counter. It is tested before it is raised: 100 levels pass and
  // the next one throws.
  thread_local int depth = 0;
  if (depth >= kMaxNesting)
    throw MessagingException("Multipart nested more than " + std::to_string(kMaxNesting) +
                             " levels deep");
  struct Level {
    Level() { ++depth; }
    // Runs on exceptions too; otherwise a failed update would leave the count raised for later
    // work on the same thread.
    ~Level() { --depth; }
  } level;
  // Must stay in scope through the update, since multipart is only a raw pointer to the object it
  // holds.
  auto content = handler.getContent();
  auto* multipart = dynamic_cast<MimeMultipart*>(content.get());
  if (multipart == nullptr)
    throw MessagingException("MIME part of type \"" + type + "\" contains no MimeMultipart object");
  multipart->updateHeaders();
}

}  // namespace

void MimePart::updateHeaders() {
  if (!m_dataHandler) {
    const std::string type = getContentType();
    if (kMultipartAny.match(ContentType(type))) updateMultipart(*getDataHandler(), type);
    return;
  }

  std::string type = m_dataHandler->getContentType();
  // A Content-Type set by hand after the handler is kept, and then no charset is added either. The
  // encoding is still chosen by the handler's own type.
  const bool needContentType = !getHeader(kContentType, std::nullopt);
  ContentType parsed(type);
  bool composite = false;
  if (kMultipartAny.match(parsed)) {
    composite = true;
    updateMultipart(*m_dataHandler, type);
  } else if (kMessageRfc822.match(parsed)) {
    // No transfer encoding is derived for a composite, so writeTo passes its content through as it
    // stands.
    composite = true;
  }

  if (!composite) {
    // An encoding already present is kept. This step must come before the charset is chosen,
    // because that choice reads the encoding back from the headers.
    if (!getHeader(kTransferEncoding, std::nullopt))
      setHeader(kTransferEncoding, chooseEncoding(parsed));
    if (needContentType && kTextAny.match(parsed) && !parsed.getParameter("charset")) {
      // A 7bit body is taken to be ASCII; anything else is labelled with the locale's charset.
      const auto encoding = getEncoding();
      parsed.setParameter("charset", encoding && equalsIgnoreCase(*encoding, "7bit")
                                         ? "us-ascii"
                                         : defaultMimeCharset());
      // The type is rebuilt only when a charset was added; otherwise the handler's text goes into
      // the header unchanged.
      type = parsed.toString();
    }
  }
  if (needContentType) setHeader(kContentType, type);
}

bool MimePart::isNamedContent(const activation::DataHandler& handler) const {
  const auto source = handler.getDataSource();
  // MimePartDataSource::getName turns a missing name into "", so the part is asked directly to
  // keep the two cases apart.
  if (const auto* partSource = dynamic_cast<const MimePartDataSource*>(source.get()))
    return partSource->getPart()->getFileName().has_value();
  return handler.getName().has_value();
}

std::string MimePart::chooseEncoding(const ContentType& type) const {
  const bool named = isNamedContent(*m_dataHandler);
  // This stream serves only to choose the encoding. writeTo asks the handler for the content
  // again, so the handler must be able to supply it more than once.
  std::unique_ptr<io::InputStream> content;
  try {
    content = m_dataHandler->getInputStream();
  } catch (const io::OutOfMemoryError&) {
    // Lack of memory says nothing about the content, so it must not end up choosing an encoding.
    throw;
  } catch (const io::Exception&) {
    // Writing meets the failure again, after the header block.
    return transferEncodingWhenUnreadable(named);
  }
  // RFC 2045 6.4: a message body other than message/rfc822 is never encoded.
  if (kMessageAny.match(type)) return chooseMessageEncoding(*content);
  return chooseTransferEncoding(*content, kTextAny.match(type), named,
                                type.getParameter("charset"));
}

void MimePart::writeTo(io::OutputStream& out) const {
  m_headers.writeTo(out);
  // The empty line that separates headers from body, written even when there are no headers.
  out.write(io::kCRLF);
  if (!m_dataHandler) {
    out.write(m_body.data(), m_body.size());
    return;
  }
  const auto encoding = getEncoding();
  if (!encoding || equalsIgnoreCase(*encoding, "7bit") || equalsIgnoreCase(*encoding, "8bit") ||
      equalsIgnoreCase(*encoding, "binary")) {
    m_dataHandler->writeTo(out);
  } else if (equalsIgnoreCase(*encoding, "base64")) {
    writeEncoded<Base64EncoderStream>(*m_dataHandler, out);
  } else if (equalsIgnoreCase(*encoding, "quoted-printable")) {
    writeEncoded<QuotedPrintableEncoderStream>(*m_dataHandler, out);
  } else {
    // The header block has already gone out by now. Writing knows fewer names than decode does:
    // "uuencode" set by hand ends here.
    throw MessagingException("Unknown encoding: " + *encoding);
  }
}

}  // namespace ornavel::pgp::mime
