#pragma once

#include <memory>
#include <optional>
#include <string>

#include "activation/DataContentHandler.h"

namespace ornavel::pgp::activation {

// The registry that gives data handlers their content handlers. One is the process-wide default,
// consulted by every DataHandler.
class CommandMap {
 public:
  CommandMap() = default;
  CommandMap(const CommandMap&) = delete;
  CommandMap& operator=(const CommandMap&) = delete;
  virtual ~CommandMap() = default;

  // The handler for a media type (with or without parameters; possibly absent), or none.
  virtual std::unique_ptr<DataContentHandler> createDataContentHandler(
      const std::optional<std::string>& type) = 0;
  // Answers as the one-argument form does.
  virtual std::unique_ptr<DataContentHandler> createDataContentHandler(
      const std::optional<std::string>& type, const DataSource& source);

  static CommandMap& getDefaultCommandMap();
  static void setDefaultCommandMap(std::unique_ptr<CommandMap> map);
};

}  // namespace ornavel::pgp::activation
