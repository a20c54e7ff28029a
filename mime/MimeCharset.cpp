#include "mime/MimeCharset.h"

#include <langinfo.h>
#include <locale.h>

namespace ornavel::pgp::mime {

namespace {

constexpr const char* kFallback = "us-ascii";

std::string mimeName(const std::string& codeset) {
  if (codeset.empty() || codeset == "ANSI_X3.4-1968") return kFallback;
  return codeset;
}

}  // namespace

std::string mimeCharsetForLocale() {
  // A locale object of its own, so that the process's locale (and with it every case-insensitive
  // comparison) stays "C".
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return kFallback;
  const char* codeset = nl_langinfo_l(CODESET, locale);
  std::string name = codeset != nullptr ? codeset : "";
  freelocale(locale);
  return mimeName(name);
}

const std::string& defaultMimeCharset() {
  static const std::string charset = mimeCharsetForLocale();
  return charset;
}

}  // namespace ornavel::pgp::mime
