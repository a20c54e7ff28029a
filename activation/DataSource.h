#pragma once

#include <memory>
#include <string>

#include "io/InputStream.h"
#include "io/OutputStream.h"

namespace ornavel::pgp::activation {

// A typed source of bytes that a DataHandler wraps.
class DataSource {
 public:
  DataSource() = default;
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;
  virtual ~DataSource() = default;

  // A new stream over the whole content on every call.
  virtual std::unique_ptr<io::InputStream> getInputStream() const = 0;
  virtual std::unique_ptr<io::OutputStream> getOutputStream() = 0;
  virtual std::string getContentType() const = 0;
  virtual std::string getName() const = 0;
};

// An object a DataHandler can carry as its content (a multipart).
class Content {
 public:
  Content() = default;
  Content(const Content&) = delete;
  Content& operator=(const Content&) = delete;
  virtual ~Content() = default;
};

}  // namespace ornavel::pgp::activation
