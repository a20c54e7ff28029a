/*
 * Parses, compares and rewrites media types. The parsing constructor takes type, slash and subtype
 * from a HeaderTokenizer in that order and gives the remaining text to ParameterList, which also
 * answers the parameter calls. Matching against a text runs that constructor and takes a
 * ParseException as no match.
 */
#include "mime/ContentType.h"

#include "mime/Ascii.h"
#include "mime/HeaderTokenizer.h"
#include "mime/MessagingException.h"

namespace ornavel::pgp::mime {

using Token = HeaderTokenizer::Token;

ContentType::ContentType(std::string_view primaryType, std::string_view subType)
    : m_primaryType(primaryType), m_subType(subType) {}

ContentType::ContentType(std::string_view text) {
  const std::string quoted = "In Content-Type string <" + std::string(text) + ">, expected ";
  HeaderTokenizer tokens(text);
  Token token = tokens.next();
  if (token.type != Token::kAtom) throw ParseException(quoted + "MIME type, got " + token.value);
  m_primaryType = std::move(token.value);
  token = tokens.next();
  if (token.type != '/') throw ParseException(quoted + "'/', got " + token.value);
  token = tokens.next();
  if (token.type != Token::kAtom) throw ParseException(quoted + "MIME subtype, got " + token.value);
  m_subType = std::move(token.value);
  m_parameters = ParameterList(tokens.getRemainder());
}

std::optional<std::string> ContentType::getParameter(std::string_view name) const {
  return m_parameters.get(name);
}

void ContentType::setParameter(std::string_view name, std::string value) {
  m_parameters.set(name, std::move(value));
}

bool ContentType::match(const ContentType& other) const {
  if (!equalsIgnoreCase(m_primaryType, other.m_primaryType)) return false;
  const std::string& sub = other.m_subType;
  if ((!m_subType.empty() && m_subType[0] == '*') || (!sub.empty() && sub[0] == '*')) return true;
  return equalsIgnoreCase(m_subType, sub);
}

bool ContentType::match(const std::optional<std::string>& text) const {
  if (!text) return false;
  try {
    return match(ContentType(*text));
  } catch (const ParseException&) {
    return false;
  }
}

std::string ContentType::toString(size_t used) const {
  std::string out = getBaseType();
  // The parameters start after the base type: with `used` 14 and "text/plain" that is column 24.
  out += m_parameters.toString(used + out.size());
  return out;
}

}  // namespace ornavel::pgp::mime
