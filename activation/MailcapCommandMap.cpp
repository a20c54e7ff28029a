/*
 * Answers every lookup with no handler, so a subclass must supply any.
 */
#include "activation/MailcapCommandMap.h"

namespace ornavel::pgp::activation {

std::unique_ptr<DataContentHandler> MailcapCommandMap::createDataContentHandler(
    const std::optional<std::string>& /*type*/) {
  return nullptr;
}

}  // namespace ornavel::pgp::activation
