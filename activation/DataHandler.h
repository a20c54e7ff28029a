#pragma once

#include <memory>
#include <optional>
#include <string>

#include "activation/DataSource.h"
#include "io/InputStream.h"
#include "io/OutputStream.h"

namespace ornavel::pgp::activation {

// The content of a part: either bytes from a data source or an object with a media type.
// Content handlers come from the default CommandMap.
class DataHandler final {
 public:
  explicit DataHandler(std::shared_ptr<const DataSource> source);
  DataHandler(std::shared_ptr<Content> object, std::string type);

  // The source's type, parameters included; or the object's type string verbatim.
  std::string getContentType() const;
  // The source's name; none for an object.
  std::optional<std::string> getName() const;
  // The source; none for an object.
  std::shared_ptr<const DataSource> getDataSource() const { return m_source; }
  // The source's stream. An object has no stream of its own: IOException.
  std::unique_ptr<io::InputStream> getInputStream() const;
  // Source: its bytes, unchanged. Object: written by the registry's handler for the type
  // (nothing when there is none).
  void writeTo(io::OutputStream& out) const;
  // Object: the object. Source: what the registry's handler for the type reads from the source,
  // or none without a handler.
  std::shared_ptr<Content> getContent() const;

 private:
  std::shared_ptr<const DataSource> m_source;
  std::shared_ptr<Content> m_object;
  std::string m_type;
};

}  // namespace ornavel::pgp::activation
