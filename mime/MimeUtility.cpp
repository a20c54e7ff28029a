/*
 * Chooses a decoder by encoding name and wraps the input stream in it, leaving the decoding to
 * later reads. Names are compared whole, so surrounding blanks or comments must be removed
 * beforehand.
 */
#include "mime/MimeUtility.h"

#include <string>

#include "mime/Base64DecoderStream.h"
#include "mime/MessagingException.h"
#include "mime/QuotedPrintableDecoderStream.h"
#include "mime/UUDecoderStream.h"

namespace ornavel::pgp::mime {

namespace {

inline char lowerAscii(char c) {
  // Adding 32 turns 'A' (65) into 'a' (97); characters outside A to Z pass unchanged.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// ASCII letter case only: never locale-dependent.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  // Besides settling unequal lengths early, this keeps b[i] in range below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<io::InputStream> decode(std::unique_ptr<io::InputStream> in,
                                        std::string_view encoding) {
  if (equalsIgnoreCase(encoding, "base64")) {
    return std::make_unique<Base64DecoderStream>(std::move(in));
  }
  if (equalsIgnoreCase(encoding, "quoted-printable")) {
    return std::make_unique<QuotedPrintableDecoderStream>(std::move(in));
  }
  if (equalsIgnoreCase(encoding, "uuencode") || equalsIgnoreCase(encoding, "x-uuencode") ||
      equalsIgnoreCase(encoding, "x-uue")) {
    return std::make_unique<UUDecoderStream>(std::move(in));
  }
  if (equalsIgnoreCase(encoding, "7bit") || equalsIgnoreCase(encoding, "8bit") ||
      equalsIgnoreCase(encoding, "binary")) {
    return in;
  }
  // The stream was passed in by value, so it is destroyed when this throws and the caller cannot
  // fall back to it.
  throw MessagingException("Unknown encoding: " + std::string(encoding));
}

}  // namespace ornavel::pgp::mime
