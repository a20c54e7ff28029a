#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ornavel::pgp::mime {

// The parameters of a structured header (RFC 2045 5.1): "; name=value" pairs in their order,
// names lower-cased; a name given twice keeps its first place and its last value.
class ParameterList final {
 public:
  ParameterList() = default;
  // Parses "; name=value ..." (a trailing semicolon accepted); ParseException otherwise.
  explicit ParameterList(std::string_view text);

  std::optional<std::string> get(std::string_view name) const;
  void set(std::string_view name, std::string value);
  size_t size() const { return m_list.size(); }

  // "; name=value" for each parameter, values quoted where needed and folded with CR LF TAB so
  // that no line passes column 76; `used` is the column the text starts at.
  std::string toString(size_t used) const;

 private:
  std::vector<std::pair<std::string, std::string>> m_list;
  std::map<std::string, size_t, std::less<>> m_index;  // name -> place in m_list
};

}  // namespace ornavel::pgp::mime
