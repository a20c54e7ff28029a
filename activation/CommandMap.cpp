/*
 * Holds the process-wide registry in a function-local static, which makes it usable during another
 * file's static initialisation, and falls back to a MailcapCommandMap when none is set.
 */
#include "activation/CommandMap.h"

#include "activation/MailcapCommandMap.h"

namespace ornavel::pgp::activation {

namespace {

std::unique_ptr<CommandMap>& defaultMap() {
  static std::unique_ptr<CommandMap> map;
  return map;
}

}  // namespace

std::unique_ptr<DataContentHandler> CommandMap::createDataContentHandler(
    const std::optional<std::string>& type, const DataSource& /*source*/) {
  return createDataContentHandler(type);
}

CommandMap& CommandMap::getDefaultCommandMap() {
  auto& map = defaultMap();
  if (!map) map = std::make_unique<MailcapCommandMap>();
  return *map;
}

// The previous map is destroyed here, so references obtained from getDefaultCommandMap before this
// call dangle.
void CommandMap::setDefaultCommandMap(std::unique_ptr<CommandMap> map) {
  defaultMap() = std::move(map);
}

}  // namespace ornavel::pgp::activation
