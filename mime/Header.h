#pragma once

#include <string>

namespace ornavel::pgp::mime {

// One header as enumerated: its name as written and its value.
class Header final {
 public:
  Header(std::string name, std::string value)
      : m_name(std::move(name)), m_value(std::move(value)) {}
  const std::string& getName() const { return m_name; }
  const std::string& getValue() const { return m_value; }

 private:
  std::string m_name;
  std::string m_value;
};

}  // namespace ornavel::pgp::mime
