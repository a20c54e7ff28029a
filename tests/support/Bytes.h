#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace ornavel::pgp::test {

// Bytes with control characters escaped (\r\n visible), for failure messages.
std::string escape(std::string_view bytes);

// Compares byte for byte; on a difference reports the first offset and both sides escaped.
::testing::AssertionResult sameBytes(std::string_view expected, std::string_view actual);

inline std::string_view view(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
inline std::vector<uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// The whole content of a file under tests/data (or an absolute path).
std::vector<uint8_t> readFixture(const std::string& path);
std::string fixturePath(const std::string& relative);

}  // namespace ornavel::pgp::test

#define EXPECT_BYTES(expected, actual) \
  EXPECT_TRUE(::ornavel::pgp::test::sameBytes((expected), (actual)))
