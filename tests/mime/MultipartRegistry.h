/*
 * Supplies what the MIME tests share: a command map that answers multipart types with the
 * multipart handler, a read-only data source over fixed bytes, and a helper that turns text into a
 * byte range. Tests that save or write whole messages install the map first.
 */
#pragma once

#include <memory>

#include "activation/CommandMap.h"
#include "activation/DataSource.h"
#include "activation/MailcapCommandMap.h"
#include "io/ByteArrayInputStream.h"
#include "io/Exception.h"
#include "mime/ContentType.h"
#include "mime/multipart_mixed.h"

namespace ornavel::pgp::mime::test {

// The registry the program installs: every multipart type gets the multipart handler.
class MultipartCommandMap final : public activation::MailcapCommandMap {
 public:
  using activation::CommandMap::createDataContentHandler;
  std::unique_ptr<activation::DataContentHandler> createDataContentHandler(
      const std::optional<std::string>& type) override {
    // The wildcard matches any subtype, so signed, mixed and alternative share one handler. Other
    // types get a null pointer, meaning no handler.
    if (ContentType("multipart", "*").match(type)) return std::make_unique<multipart_mixed>();
    return nullptr;
  }
};

inline void installMultipartRegistry() {
  activation::CommandMap::setDefaultCommandMap(std::make_unique<MultipartCommandMap>());
}

// Bytes with a media type, a new stream on every call.
class BytesSource final : public activation::DataSource {
 public:
  BytesSource(std::string bytes, std::string type)
      : m_bytes(io::shareBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()))),
        m_type(std::move(type)) {}
  std::unique_ptr<io::InputStream> getInputStream() const override {
    // Each stream reads the same shared buffer from the start, so the source can be read
    // repeatedly.
    return std::make_unique<io::SharedByteInputStream>(io::ByteRange(m_bytes));
  }
  // The source cannot be written to.
  std::unique_ptr<io::OutputStream> getOutputStream() override { throw io::IOException(); }
  std::string getContentType() const override { return m_type; }
  std::string getName() const override { return ""; }

 private:
  io::SharedBuffer m_bytes;
  std::string m_type;
};

// Copies the text into a shared buffer, so the range stays valid after a temporary string passed
// in is gone.
inline io::ByteRange range(std::string_view text) {
  return io::ByteRange(io::shareBytes(std::vector<uint8_t>(text.begin(), text.end())));
}

}  // namespace ornavel::pgp::mime::test
