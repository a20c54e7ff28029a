/*
 * Makes differences between octet strings readable in test output and loads test data from disk.
 * sameBytes finds the first differing offset, cuts a window around it from both sides and passes
 * each through escape, so line ends and binary octets show in the message. readFixture resolves
 * its argument with fixturePath, which leaves absolute paths alone, and throws if the file cannot
 * be opened.
 */
#include "support/Bytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ornavel::pgp::test {

std::string escape(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

::testing::AssertionResult sameBytes(std::string_view expected, std::string_view actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  // The window starts up to 40 bytes before the difference: one at offset 100 shows bytes 60 to
  // 179. substr cannot throw, as from never exceeds i.
  size_t from = i < 40 ? 0 : i - 40;
  return ::testing::AssertionFailure()
         << "bytes differ at offset " << i << " (expected " << expected.size() << " bytes, got "
         << actual.size() << ")\n  expected: ..." << escape(expected.substr(from, 120))
         << "\n  actual:   ..." << escape(actual.substr(from, 120));
}

std::string fixturePath(const std::string& relative) {
  if (!relative.empty() && relative[0] == '/') return relative;
  return std::string(PGP_TEST_DATA) + "/" + relative;
}

std::vector<uint8_t> readFixture(const std::string& path) {
  std::ifstream in(fixturePath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot open fixture " + fixturePath(path));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace ornavel::pgp::test
