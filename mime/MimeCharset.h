#pragma once

#include <string>

namespace ornavel::pgp::mime {

// The MIME name of the locale's character set, the charset given to text that carries none:
// "UTF-8", "us-ascii" for ANSI_X3.4-1968 (the C and POSIX locales), "ISO-8859-N", any other
// name as the locale gives it, and "us-ascii" when the locale cannot be loaded or names none.
// Read from the environment without touching the process's own locale; computed once.
const std::string& defaultMimeCharset();

// The same, computed afresh from the environment on every call.
std::string mimeCharsetForLocale();

}  // namespace ornavel::pgp::mime
