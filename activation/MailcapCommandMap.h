#pragma once

#include "activation/CommandMap.h"

namespace ornavel::pgp::activation {

// The registry built from mailcap tables. Nothing this program does depends on what such tables
// would say, and its construction must never fail, so it reads no files and knows no handler.
class MailcapCommandMap : public CommandMap {
 public:
  MailcapCommandMap() = default;
  using CommandMap::createDataContentHandler;
  std::unique_ptr<DataContentHandler> createDataContentHandler(
      const std::optional<std::string>& type) override;
};

}  // namespace ornavel::pgp::activation
