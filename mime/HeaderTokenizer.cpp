/*
 * Cuts structured header text into tokens from left to right. Each call to next() resumes at
 * m_position, skips blanks and lets the first character decide the kind of token. Comments and
 * quoted strings are measured on the raw text, and filterToken rebuilds them without escapes and
 * folds only if the scan met a backslash or CR.
 */
#include "mime/HeaderTokenizer.h"

#include "mime/MessagingException.h"

namespace ornavel::pgp::mime {

namespace {

// Drops the backslash of each quoted pair, and unescaped CR with an LF right after it (folding
// inside a quoted string or comment, RFC 822 3.4.5).
std::string filterToken(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool gotEscape = false;
  bool gotCR = false;
  for (char c : text) {
    // Only an LF directly after a dropped CR goes; after an escaped CR, gotCR is unset and both
    // bytes stay.
    if (c == '\n' && gotCR) {
      gotCR = false;
      continue;
    }
    gotCR = false;
    if (gotEscape) {
      out += c;
      gotEscape = false;
    } else if (c == '\\') {
      gotEscape = true;
    } else if (c == '\r') {
      gotCR = true;
    } else {
      out += c;
    }
  }
  return out;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

HeaderTokenizer::Token HeaderTokenizer::next() {
  const size_t end = m_text.size();
  for (;;) {
    while (m_position < end && isBlank(m_text[m_position])) ++m_position;
    if (m_position >= end) return {Token::kEof, ""};

    char c = m_text[m_position];
    if (c == '(') {
      size_t start = ++m_position;
      bool filter = false;
      int nesting = 1;
      for (; nesting > 0 && m_position < end; ++m_position) {
        c = m_text[m_position];
        if (c == '\\') {
          // Steps over the escaped character, so that an escaped parenthesis does not change the
          // nesting.
          ++m_position;
          filter = true;
        } else if (c == '\r') {
          filter = true;
        } else if (c == '(') {
          ++nesting;
        } else if (c == ')') {
          --nesting;
        }
      }
      if (nesting != 0 || m_position > end) throw ParseException("Unbalanced comments");
      if (m_skipComments) continue;
      // m_position is already past the closing parenthesis: for "(a(b)c)" start is 1 and
      // m_position 7, which leaves the 5 characters a(b)c.
      auto body = m_text.substr(start, m_position - 1 - start);
      return {Token::kComment, filter ? filterToken(body) : std::string(body)};
    }

    if (c == '"') {
      size_t start = ++m_position;
      bool filter = false;
      for (; m_position < end; ++m_position) {
        c = m_text[m_position];
        if (c == '\\') {
          ++m_position;
          filter = true;
        } else if (c == '\r') {
          filter = true;
        } else if (c == '"') {
          auto body = m_text.substr(start, m_position - start);
          ++m_position;
          return {Token::kQuotedString, filter ? filterToken(body) : std::string(body)};
        }
      }
      throw ParseException("Unbalanced quoted string");
    }

    // Unsigned, so that byte 0xFF gets type 255 and not -1, which is kAtom, where char is signed.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || m_delimiters.find(c) != std::string_view::npos) {
      ++m_position;
      return {byte, std::string(1, c)};
    }

    size_t start = m_position;
    for (; m_position < end; ++m_position) {
      const auto b = static_cast<unsigned char>(m_text[m_position]);
      if (b < 0x20 || b >= 0x7F ||
          m_delimiters.find(static_cast<char>(b)) != std::string_view::npos)
        break;
    }
    // Never empty, as the first byte has already passed the same test above.
    return {Token::kAtom, std::string(m_text.substr(start, m_position - start))};
  }
}

}  // namespace ornavel::pgp::mime
