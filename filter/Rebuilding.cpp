/*
 * Strips the message's content headers and wraps the decrypted plaintext in a body part. Without
 * signatures that part becomes the message's content here; otherwise the message keeps its old
 * content until buildSignedResult puts the part into a multipart.
 */
#include <set>

#include "activation/DataHandler.h"
#include "filter/Decryptor.h"
#include "filter/Run.h"
#include "mime/MimePartDataSource.h"

namespace ornavel::pgp {

namespace {

bool isContentHeader(const std::string& name) {
  static constexpr std::string_view kPrefix = "content-";
  if (name.size() < kPrefix.size()) return false;
  for (size_t i = 0; i < kPrefix.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

}  // namespace

void Decryptor::rebuildBody(Run& run) const {
  run.messageId = run.message->getHeader("Message-ID", std::nullopt);

  // Names are gathered first, so that no header is removed while the list is being walked; the set
  // drops exact repeats.
  std::set<std::string> contentHeaders;
  for (const auto& header : run.message->getAllHeaders()) {
    if (isContentHeader(header.getName())) contentHeaders.insert(header.getName());
  }
  for (const auto& name : contentHeaders) run.message->removeHeader(name);

  // The entity refers to the plaintext buffer itself rather than to a copy.
  run.entity = std::make_shared<mime::MimeBodyPart>(io::ByteRange(run.plaintext));

  if (run.signatures.empty()) {
    run.message->setDataHandler(std::make_shared<activation::DataHandler>(
        std::make_shared<mime::MimePartDataSource>(run.entity)));
  }
}

}  // namespace ornavel::pgp
