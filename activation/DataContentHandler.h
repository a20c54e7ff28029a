#pragma once

#include <memory>
#include <string>
#include <vector>

#include "activation/ActivationDataFlavor.h"
#include "activation/DataSource.h"
#include "io/OutputStream.h"

namespace ornavel::pgp::activation {

// Turns the bytes of a data source into an object of a media type, and writes such an object.
class DataContentHandler {
 public:
  DataContentHandler() = default;
  DataContentHandler(const DataContentHandler&) = delete;
  DataContentHandler& operator=(const DataContentHandler&) = delete;
  virtual ~DataContentHandler() = default;

  virtual std::vector<ActivationDataFlavor> getTransferDataFlavors() const = 0;
  virtual std::shared_ptr<Content> getTransferData(const ActivationDataFlavor& flavor,
                                                   std::shared_ptr<const DataSource> source) = 0;
  virtual std::shared_ptr<Content> getContent(std::shared_ptr<const DataSource> source) = 0;
  virtual void writeTo(const Content* object, const std::string& type, io::OutputStream& out) = 0;
};

}  // namespace ornavel::pgp::activation
