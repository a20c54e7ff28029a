#pragma once

#include <string>
#include <string_view>

namespace ornavel::pgp::mime {

// Splits structured header text into atoms, quoted strings, comments and single special
// characters (RFC 822 3.3, with the specials of RFC 2045 5.1 for MIME headers).
class HeaderTokenizer final {
 public:
  // RFC 2045 5.1 tspecials, plus blank and tab.
  static constexpr std::string_view kMime = "()<>@,;:\\\"\t []/?=";

  struct Token {
    // A special or control character is a token whose type is its byte value (0 to 255).
    static constexpr int kAtom = -1;
    static constexpr int kQuotedString = -2;
    static constexpr int kComment = -3;
    static constexpr int kEof = -4;
    int type;
    std::string value;
  };

  explicit HeaderTokenizer(std::string_view header, std::string_view delimiters = kMime,
                           bool skipComments = true)
      : m_text(header), m_delimiters(delimiters), m_skipComments(skipComments) {}

  // The next token; ParseException on a quoted string or comment that is not closed.
  Token next();
  // The text not yet tokenized.
  std::string_view getRemainder() const { return m_text.substr(m_position); }

 private:
  std::string_view m_text;
  std::string_view m_delimiters;
  bool m_skipComments;
  size_t m_position = 0;
};

}  // namespace ornavel::pgp::mime
