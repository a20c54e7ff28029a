#include "mime/EncodingChooser.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "io/Exception.h"

namespace ornavel::pgp::mime {

namespace {

constexpr size_t kBlock = 8192;
// RFC 2822 2.1.1 / RFC 2045 2.8: lines of at most 998 octets.
constexpr uint64_t kMaxLine = 998;

constexpr std::array<bool, 256> makeAsciiTable() {
  std::array<bool, 256> table{};
  for (size_t c = 0x20; c < 0x7F; ++c) table[c] = true;
  table['\r'] = table['\n'] = table['\t'] = true;
  return table;
}

constexpr std::array<bool, 256> kAscii = makeAsciiTable();

// What one pass over the content found, so far.
struct Scan {
  uint64_t ascii = 0;
  uint64_t nonAscii = 0;
  uint64_t lineLength = 0;
  bool longLine = false;
  bool nul = false;
  bool failed = false;
};

constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHigh = 0x8080808080808080;

// Whether all eight octets are printable ASCII (0x20 to 0x7E), none of them a line end or a
// tab: such octets only count as ASCII and lengthen the line.
inline bool allPrintable(uint64_t w) {
  const uint64_t belowSpace = ~((w | kHigh) - 0x20 * kOnes) & kHigh;
  const uint64_t del = ((w & ~kHigh) + kOnes) & kHigh;
  return ((w & kHigh) | belowSpace | del) == 0;
}

// Reads until the end, a read failure, or `done(scan)` holds after a byte.
template <typename Done>
Scan scanContent(io::InputStream& content, Done done) {
  Scan scan;
  uint8_t buffer[kBlock];
  try {
    for (;;) {
      const size_t got = content.read(buffer, sizeof buffer);
      if (got == 0) return scan;
      for (size_t i = 0; i < got; ++i) {
        // Runs of printable octets eight at a time, while they cannot make the line too long
        // (done() depends only on what they cannot change); counted in locals, as the loop
        // would otherwise wait on stores to `scan`.
        const uint64_t room = scan.longLine ? UINT64_MAX : kMaxLine - scan.lineLength;
        size_t run = 0;
        while (got - i >= 8 && run + 8 <= room) {
          uint64_t w;
          std::memcpy(&w, buffer + i, 8);
          if (!allPrintable(w)) break;
          run += 8;
          i += 8;
        }
        scan.ascii += run;
        scan.lineLength += run;
        if (i == got) break;
        const uint8_t c = buffer[i];
        if (c == '\r' || c == '\n') {
          scan.lineLength = 0;
        } else if (++scan.lineLength > kMaxLine) {
          scan.longLine = true;
        }
        if (kAscii[c]) {
          ++scan.ascii;
        } else {
          ++scan.nonAscii;
          if (c == 0) scan.nul = true;
        }
        if (done(scan)) return scan;
      }
    }
  } catch (const io::OutOfMemoryError&) {
    throw;
  } catch (const io::Exception&) {
    scan.failed = true;
  }
  return scan;
}

bool isCharsetNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '+' || c == '.' || c == ':' || c == '_';
}

bool isValidCharsetName(std::string_view name) {
  if (name.empty() || name[0] == '-' || name[0] == '+' || name[0] == '.' || name[0] == ':' ||
      name[0] == '_') {
    return false;
  }
  for (char c : name) {
    if (!isCharsetNameChar(c)) return false;
  }
  return true;
}

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

// Unicode forms of two or four bytes a character, under the names mail software gives them
// (written without "-" and "_"); known here so that the answer does not hang on which
// converters the system has installed.
constexpr std::string_view kWideCharsets =
    " UTF16 UTF16BE UTF16LE UTF32 UTF32BE UTF32LE UCS2 UCS2BE UCS2LE UCS4 UCS4BE UCS4LE"
    " ISO10646UCS2 ISO10646UCS4 CSUNICODE CSUCS4 UNICODE UNICODEBIG UNICODELITTLE"
    " UNICODEBIGUNMARKED UNICODELITTLEUNMARKED XUTF16LEBOM XUTF32BEBOM XUTF32LEBOM ";

bool isWideCharset(const std::string& upper) {
  std::string key = " ";
  for (char c : upper) {
    if (c != '-' && c != '_') key += c;
  }
  key += ' ';
  return key.size() > 2 && kWideCharsets.find(key) != std::string_view::npos;
}

// Asks the system's converters how the character set writes CR LF; nullopt when it has none.
std::optional<bool> crlfDiffersByConverter(const std::string& name) {
  iconv_t converter = iconv_open(name.c_str(), "US-ASCII");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char input[] = "\r\n";
  char output[32];
  char* in = input;
  size_t inLeft = 2;
  char* out = output;
  size_t outLeft = sizeof output;
  bool differs = iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) ||
                 iconv(converter, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1);
  iconv_close(converter);
  const size_t written = sizeof output - outLeft;
  if (!differs) differs = written != 2 || output[0] != '\r' || output[1] != '\n';
  return differs;
}

}  // namespace

bool crlfIsNotAsciiIn(std::string_view charset) {
  if (!isValidCharsetName(charset)) return true;
  const std::string upper = upperAscii(charset);
  if (isWideCharset(upper)) return true;
  return crlfDiffersByConverter(upper).value_or(false);
}

std::string transferEncodingWhenUnreadable(bool isNamed) {
  return isNamed ? "base64" : "7bit";
}

std::string chooseTransferEncoding(io::InputStream& content, bool isText, bool isNamed,
                                   const std::optional<std::string>& charset) {
  Scan scan;
  if (isText) {
    const bool quotedPrintableAllowed = !(isNamed && charset && crlfIsNotAsciiIn(*charset));
    if (quotedPrintableAllowed) {
      // The ratio of ASCII to other bytes needs every byte.
      scan = scanContent(content, [](const Scan&) { return false; });
    } else {
      // Anything but 7bit is base64 now, which the first sign of either settles.
      scan = scanContent(content, [](const Scan& s) { return s.nonAscii > 0 || s.longLine; });
    }
    if (scan.failed && scan.ascii == 0 && scan.nonAscii == 0) {
      return transferEncodingWhenUnreadable(isNamed);
    }
    if (scan.nonAscii == 0) {
      if (!scan.longLine) return "7bit";
      return quotedPrintableAllowed ? "quoted-printable" : "base64";
    }
    if (scan.ascii > scan.nonAscii && quotedPrintableAllowed) return "quoted-printable";
    return "base64";
  }
  if (isNamed) {
    scan = scanContent(content, [](const Scan& s) { return s.nonAscii > 0; });
  } else {
    scan = scanContent(content, [](const Scan& s) { return s.nonAscii > 0 || s.longLine; });
  }
  if (scan.failed && scan.ascii == 0 && scan.nonAscii == 0) {
    return transferEncodingWhenUnreadable(isNamed);
  }
  if (scan.nonAscii > 0) return "base64";
  if (scan.longLine) return isNamed ? "quoted-printable" : "base64";
  return "7bit";
}

std::string chooseMessageEncoding(io::InputStream& content) {
  const Scan scan = scanContent(content, [](const Scan& s) { return s.longLine || s.nul; });
  if (scan.longLine || scan.nul) return "binary";
  return scan.nonAscii > 0 ? "8bit" : "7bit";
}

}  // namespace ornavel::pgp::mime
