#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activation/DataHandler.h"
#include "io/ByteArrayInputStream.h"
#include "io/OutputStream.h"
#include "mime/ContentType.h"
#include "mime/InternetHeaders.h"

namespace ornavel::pgp::mime {

// What a message and a body part share: a header list and a content, which is either the body
// as parsed (a range of the one shared buffer, never copied) or a data handler set later.
// Parts live in shared_ptr: a parsed part hands out data sources that refer to it.
class MimePart : public std::enable_shared_from_this<MimePart> {
 public:
  MimePart(const MimePart&) = delete;
  MimePart& operator=(const MimePart&) = delete;
  virtual ~MimePart() = default;

  // The first Content-Type value, or "text/plain".
  std::string getContentType() const;
  // The first word of the first Content-Transfer-Encoding value (comments skipped), or none;
  // ParseException when a quoted string or comment in it is not closed.
  std::optional<std::string> getEncoding() const;
  // A parsed part's file name: the "filename" parameter of Content-Disposition, else the "name"
  // parameter of Content-Type; "" when Content-Disposition does not parse. None without either.
  std::optional<std::string> getFileName() const;

  // The content set by setDataHandler, or a new handler over a MimePartDataSource of this part.
  std::shared_ptr<activation::DataHandler> getDataHandler() const;
  // Makes the handler the content; Content-Type and Content-Transfer-Encoding lose their text.
  void setDataHandler(std::shared_ptr<activation::DataHandler> handler);
  bool hasParsedContent() const { return !m_dataHandler; }
  // The body as parsed (empty once a data handler is the content).
  const io::ByteRange& getBodyRange() const { return m_body; }

  std::optional<std::string> getHeader(std::string_view name,
                                       std::optional<std::string_view> delimiter) const {
    return m_headers.getHeader(name, delimiter);
  }
  std::vector<std::string> getHeader(std::string_view name) const {
    return m_headers.getHeader(name);
  }
  std::vector<Header> getAllHeaders() const { return m_headers.getAllHeaders(); }
  void setHeader(std::string_view name, const std::optional<std::string>& value) {
    m_headers.setHeader(name, value);
  }
  void addHeader(std::string_view name, const std::optional<std::string>& value) {
    m_headers.addHeader(name, value);
  }
  void removeHeader(std::string_view name) { m_headers.removeHeader(name); }
  const InternetHeaders& getHeaders() const { return m_headers; }

  // Brings the derived headers up to date. A parsed part is only checked: its media type must
  // parse and a multipart body must split, level by level; nothing of it changes. A part with a
  // data handler gets Content-Type and, unless composite, Content-Transfer-Encoding.
  virtual void updateHeaders();
  // The header entries with text, CR LF, then the body: a parsed body unchanged, a data handler's
  // content in the part's transfer encoding. Writes as it goes; never flushes.
  virtual void writeTo(io::OutputStream& out) const;

 protected:
  MimePart() = default;
  MimePart(InternetHeaders headers, io::ByteRange body)
      : m_headers(std::move(headers)), m_body(std::move(body)) {}
  // Parses a header block and the body after it from the range, referring into its buffer.
  explicit MimePart(const io::ByteRange& entity);

  InternetHeaders m_headers;

 private:
  // Whether saving treats the content as a named entity when it chooses the transfer encoding.
  bool isNamedContent(const activation::DataHandler& handler) const;
  std::string chooseEncoding(const ContentType& type) const;

  io::ByteRange m_body;
  std::shared_ptr<activation::DataHandler> m_dataHandler;
};

}  // namespace ornavel::pgp::mime
