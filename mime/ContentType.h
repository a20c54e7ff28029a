#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mime/ParameterList.h"

namespace ornavel::pgp::mime {

// A media type with parameters (RFC 2045 5.1).
class ContentType final {
 public:
  // A type without parameters; nothing is parsed.
  ContentType(std::string_view primaryType, std::string_view subType);
  // Parses "type/subtype; name=value ..."; ParseException when the text is not a media type.
  explicit ContentType(std::string_view text);

  const std::string& getPrimaryType() const { return m_primaryType; }
  const std::string& getSubType() const { return m_subType; }
  std::string getBaseType() const { return m_primaryType + '/' + m_subType; }
  // The value of a parameter (name without regard to case, value unquoted), or none.
  std::optional<std::string> getParameter(std::string_view name) const;
  void setParameter(std::string_view name, std::string value);
  const ParameterList& getParameterList() const { return m_parameters; }

  // Primary types equal without regard to case; then either subtype beginning with '*', or
  // subtypes equal without regard to case. Parameters play no part.
  bool match(const ContentType& other) const;
  // As above for a text that is parsed first; none or a text that does not parse matches
  // nothing. Never throws.
  bool match(const std::optional<std::string>& text) const;

  // The type written anew: type/subtype as they stand, then the parameters, folded for a header
  // line whose value starts at column `used` (14 after "Content-Type: ").
  std::string toString(size_t used = 14) const;

 private:
  std::string m_primaryType;
  std::string m_subType;
  ParameterList m_parameters;
};

}  // namespace ornavel::pgp::mime
