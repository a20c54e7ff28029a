/*
 * Tries the multipart wildcard first, creating a new handler for each match, and leaves other
 * types to the inherited lookup.
 */
#include "filter/Decryptor.h"
#include "mime/multipart_mixed.h"

namespace ornavel::pgp {

std::unique_ptr<activation::DataContentHandler> Decryptor::MyCommandMap::createDataContentHandler(
    const std::optional<std::string>& type) {
  if (Decryptor::multipart.match(type)) return std::make_unique<mime::multipart_mixed>();
  return activation::MailcapCommandMap::createDataContentHandler(type);
}

}  // namespace ornavel::pgp
