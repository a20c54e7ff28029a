#pragma once

#include <memory>
#include <string>
#include <vector>

#include "activation/DataContentHandler.h"

namespace ornavel::pgp::mime {

// The content handler for multipart types: reads a MimeMultipart from a data source (split when
// its parts are first needed) and writes one.
class multipart_mixed final : public activation::DataContentHandler {
 public:
  multipart_mixed();

  std::vector<activation::ActivationDataFlavor> getTransferDataFlavors() const override;
  // The multipart for the one flavor; none for any other.
  std::shared_ptr<activation::Content> getTransferData(
      const activation::ActivationDataFlavor& flavor,
      std::shared_ptr<const activation::DataSource> source) override;
  // A new MimeMultipart over the source.
  std::shared_ptr<activation::Content> getContent(
      std::shared_ptr<const activation::DataSource> source) override;
  // MimeMultipart::writeTo for a MimeMultipart; nothing for any other object.
  void writeTo(const activation::Content* object, const std::string& type,
               io::OutputStream& out) override;

 private:
  activation::ActivationDataFlavor m_flavor;
};

}  // namespace ornavel::pgp::mime
