#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/InputStream.h"
#include "io/OutputStream.h"
#include "mime/Header.h"

namespace ornavel::pgp::mime {

// The ordered header list of a message or body part. Each entry keeps its name as written and
// its text (the line with its continuation lines joined by CR LF), one char per byte, exactly as
// read; an entry without text is neither found, enumerated nor written, but keeps its place.
// Names are compared without regard to ASCII case.
class InternetHeaders final {
 public:
  struct Entry {
    std::string name;
    std::optional<std::string> text;
  };

  InternetHeaders() = default;
  // Reads one header block from the stream, no further than the end of the block. A read
  // failure becomes a MessagingException that shows it.
  explicit InternetHeaders(io::InputStream& in);
  // Reads one header block from bytes; `bodyOffset` receives the offset just past the block's
  // empty line (or `size` when the block runs to the end).
  static InternetHeaders parse(const uint8_t* data, size_t size, size_t& bodyOffset);

  // The values of every entry of that name, joined with the delimiter; without a delimiter the
  // first value alone. None when no entry of that name has text.
  std::optional<std::string> getHeader(std::string_view name,
                                       std::optional<std::string_view> delimiter) const;
  std::vector<std::string> getHeader(std::string_view name) const;
  std::vector<Header> getAllHeaders() const;
  const std::vector<Entry>& entries() const { return m_entries; }

  // Every entry of that name loses its text and stays in its place.
  void removeHeader(std::string_view name);
  // The first entry of that name gets the value after its own text's first colon and one blank
  // (or "name: value" when it has no text or no colon); later entries of that name leave. Without
  // such an entry one is appended. An entry set or appended without a value has no text.
  void setHeader(std::string_view name, const std::optional<std::string>& value);
  // A new entry after the last one of that name, or at the end.
  void addHeader(std::string_view name, const std::optional<std::string>& value);

  // Each entry with text: the text, then CR LF.
  void writeTo(io::OutputStream& out) const;

 private:
  void addLine(std::string line);

  std::vector<Entry> m_entries;
};

}  // namespace ornavel::pgp::mime
