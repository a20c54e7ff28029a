/*
 * Ties the activation content handler interface to MimeMultipart: getTransferData() checks the
 * flavor and then relies on getContent() to wrap the source, while writeTo() leaves the output to
 * the object itself. m_flavor is both the one flavor offered and the one requests are compared
 * with.
 */
#include "mime/multipart_mixed.h"

#include "mime/MimeMultipart.h"

namespace ornavel::pgp::mime {

multipart_mixed::multipart_mixed() : m_flavor("MimeMultipart", "multipart/mixed", "Multipart") {}

std::vector<activation::ActivationDataFlavor> multipart_mixed::getTransferDataFlavors() const {
  return {m_flavor};
}

std::shared_ptr<activation::Content> multipart_mixed::getTransferData(
    const activation::ActivationDataFlavor& flavor,
    std::shared_ptr<const activation::DataSource> source) {
  // Only the representation class is compared, so a flavor that differs in its MIME type alone
  // still matches.
  if (flavor.getRepresentationClass() != m_flavor.getRepresentationClass()) return nullptr;
  return getContent(std::move(source));
}

std::shared_ptr<activation::Content> multipart_mixed::getContent(
    std::shared_ptr<const activation::DataSource> source) {
  return std::make_shared<MimeMultipart>(std::move(source));
}

void multipart_mixed::writeTo(const activation::Content* object, const std::string& /*type*/,
                              io::OutputStream& out) {
  const auto* multipart = dynamic_cast<const MimeMultipart*>(object);
  if (multipart != nullptr) multipart->writeTo(out);
}

}  // namespace ornavel::pgp::mime
