#pragma once

#include <exception>
#include <string>

namespace ornavel::pgp::io {

// The one failure hierarchy of the program. A failure has a kind (printed first), an optional
// message and, for kinds that show it, the description of the failure it wraps.
class Exception : public std::exception {
 public:
  explicit Exception(std::string kind);
  Exception(std::string kind, std::string message);

  const std::string& kind() const noexcept { return m_kind; }
  bool hasMessage() const noexcept { return m_hasMessage; }
  const std::string& message() const noexcept { return m_message; }

  // Records the failure this one wraps; whether it is shown depends on the kind.
  void setCause(const Exception& cause);
  const std::string& causeDescription() const noexcept { return m_cause; }

  // "kind" or "kind: message", then the wrapped failure's description on further lines when
  // this kind shows it. No line end.
  std::string description() const;

  const char* what() const noexcept override;

 protected:
  // Kinds whose description goes on with the wrapped failure.
  void showCause() noexcept { m_showsCause = true; }

 private:
  std::string m_kind;
  std::string m_message;
  std::string m_cause;
  bool m_hasMessage = false;
  bool m_showsCause = false;
  mutable std::string m_what;
};

class IOException : public Exception {
 public:
  IOException() : Exception("IOException") {}
  explicit IOException(std::string message) : Exception("IOException", std::move(message)) {}
};

// Data ended before a structure that it started was complete.
class EOFException : public IOException {
 public:
  explicit EOFException(std::string message) : IOException(std::move(message)) {}
};

// Memory ran out; raised where std::bad_alloc is met so that main can report it.
class OutOfMemoryError : public Exception {
 public:
  OutOfMemoryError() : Exception("OutOfMemoryError") {}
};

}  // namespace ornavel::pgp::io
