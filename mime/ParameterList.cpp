#include "mime/ParameterList.h"

#include "mime/Ascii.h"
#include "mime/HeaderTokenizer.h"
#include "mime/MessagingException.h"

namespace ornavel::pgp::mime {

namespace {

// Beyond this column a header line is folded (RFC 2822 2.1.1 recommends 78 with its CR LF).
constexpr size_t kFoldColumn = 76;

using Token = HeaderTokenizer::Token;

// A value as a token, or as a quoted string when it is empty or holds a character a token may
// not (RFC 2045 5.1); backslash before '"', '\' and line-break characters, one for a CR LF pair.
std::string quote(const std::string& word) {
  if (word.empty()) return "\"\"";
  bool needQuoting = false;
  for (char c : word) {
    if (c == '"' || c == '\\' || c == '\r' || c == '\n') {
      std::string out = "\"";
      char last = 0;
      for (char cc : word) {
        if ((cc == '"' || cc == '\\' || cc == '\r' || cc == '\n') && !(cc == '\n' && last == '\r'))
          out += '\\';
        out += cc;
        last = cc;
      }
      out += '"';
      return out;
    }
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F || HeaderTokenizer::kMime.find(c) != std::string_view::npos)
      needQuoting = true;
  }
  if (needQuoting) return "\"" + word + "\"";
  return word;
}

// Folds a value that would run past the fold column at its last blank before it (CR LF in front
// of the blank), as often as needed; a value without a blank stays whole.
std::string fold(size_t used, std::string s) {
  size_t end = s.size();
  while (end > 0) {
    const char c = s[end - 1];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    --end;
  }
  s.resize(end);
  if (used + s.size() <= kFoldColumn) return s;

  std::string out;
  char last = 0;
  while (used + s.size() > kFoldColumn) {
    size_t lastSpace = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
      if (lastSpace != std::string::npos && used + i > kFoldColumn) break;
      const char c = s[i];
      if ((c == ' ' || c == '\t') && !(last == ' ' || last == '\t')) lastSpace = i;
      last = c;
    }
    if (lastSpace == std::string::npos) break;
    out.append(s, 0, lastSpace);
    out += "\r\n";
    last = s[lastSpace];
    out += last;
    s.erase(0, lastSpace + 1);
    used = 1;
  }
  out += s;
  return out;
}

}  // namespace

ParameterList::ParameterList(std::string_view text) {
  HeaderTokenizer tokens(text);
  for (;;) {
    Token token = tokens.next();
    if (token.type == Token::kEof) break;
    if (token.type != ';') throw ParseException("Expected ';', got \"" + token.value + "\"");
    token = tokens.next();
    if (token.type == Token::kEof) break;  // a trailing semicolon is tolerated
    if (token.type != Token::kAtom)
      throw ParseException("Expected parameter name, got \"" + token.value + "\"");
    std::string name = toLowerAscii(token.value);
    token = tokens.next();
    if (token.type != '=') throw ParseException("Expected '=', got \"" + token.value + "\"");
    token = tokens.next();
    if (token.type != Token::kAtom && token.type != Token::kQuotedString)
      throw ParseException("Expected parameter value, got \"" + token.value + "\"");
    set(name, std::move(token.value));
  }
}

std::optional<std::string> ParameterList::get(std::string_view name) const {
  const auto it = m_index.find(toLowerAscii(trimControls(name)));
  if (it == m_index.end()) return std::nullopt;
  return m_list[it->second].second;
}

void ParameterList::set(std::string_view name, std::string value) {
  std::string key = toLowerAscii(trimControls(name));
  const auto it = m_index.find(key);
  if (it != m_index.end()) {
    m_list[it->second].second = std::move(value);
    return;
  }
  m_index.emplace(key, m_list.size());
  m_list.emplace_back(std::move(key), std::move(value));
}

std::string ParameterList::toString(size_t used) const {
  std::string out;
  for (const auto& [name, rawValue] : m_list) {
    const std::string value = quote(rawValue);
    out += "; ";
    used += 2;
    if (used + name.size() + value.size() + 1 > kFoldColumn) {
      out += "\r\n\t";
      used = 8;
    }
    out += name;
    out += '=';
    used += name.size() + 1;
    if (used + value.size() > kFoldColumn) {
      const std::string folded = fold(used, value);
      out += folded;
      const size_t lastLf = folded.rfind('\n');
      // Counts on from the last line of the folded value.
      used += lastLf == std::string::npos ? folded.size() : folded.size() - lastLf - 1;
    } else {
      out += value;
      used += value.size();
    }
  }
  return out;
}

}  // namespace ornavel::pgp::mime
