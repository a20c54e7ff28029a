/*
 * Builds a failure's printed text from its kind, message and, where shown, its cause.
 */
#include "io/Exception.h"

namespace ornavel::pgp::io {

Exception::Exception(std::string kind) : m_kind(std::move(kind)) {}

Exception::Exception(std::string kind, std::string message)
    : m_kind(std::move(kind)), m_message(std::move(message)), m_hasMessage(true) {}

void Exception::setCause(const Exception& cause) {
  // Only the text is kept, so the wrapped exception need not outlive this call.
  m_cause = cause.description();
}

std::string Exception::description() const {
  std::string text = m_kind;
  if (m_hasMessage) {
    text += ": ";
    text += m_message;
  }
  if (m_showsCause && !m_cause.empty()) {
    text += '\n';
    text += m_cause;
  }
  return text;
}

const char* Exception::what() const noexcept {
  try {
    // Held in a member so that the returned pointer stays valid after the return; the next what()
    // overwrites it.
    m_what = description();
    return m_what.c_str();
  } catch (...) {
    return m_kind.c_str();
  }
}

}  // namespace ornavel::pgp::io
