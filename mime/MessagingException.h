#pragma once

#include <string>

#include "io/Exception.h"

namespace ornavel::pgp::mime {

// A failure of the MIME layer. When it wraps another failure, its description goes on with the
// wrapped one's on further lines.
class MessagingException : public io::Exception {
 public:
  explicit MessagingException(std::string message)
      : io::Exception("MessagingException", std::move(message)) {}
  MessagingException(std::string message, const io::Exception& cause)
      : io::Exception("MessagingException", std::move(message)) {
    setCause(cause);
    showCause();
  }

 protected:
  MessagingException(std::string kind, std::string message)
      : io::Exception(std::move(kind), std::move(message)) {}
};

// Header or media-type text that does not follow its grammar.
class ParseException final : public MessagingException {
 public:
  explicit ParseException(std::string message)
      : MessagingException("ParseException", std::move(message)) {}
};

}  // namespace ornavel::pgp::mime
