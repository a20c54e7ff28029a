#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <new>

#include "filter/Decryptor.h"
#include "io/Exception.h"
#include "support/Bytes.h"
#include "support/Home.h"

namespace ornavel::pgp {
namespace {

// Standard input that must never be read: the key ring is loaded first.
class Untouchable final : public io::InputStream {
 public:
  size_t read(uint8_t*, size_t) override {
    ADD_FAILURE() << "standard input was read";
    return 0;
  }
};

class OutOfMemory final : public io::InputStream {
 public:
  size_t read(uint8_t*, size_t) override { throw std::bad_alloc(); }
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome runMain(io::InputStream& in) {
  io::ByteArrayOutputStream out;
  io::ByteArrayOutputStream err;
  int status = Decryptor::main(in, out, err);
  return {status, std::string(test::view(out.bytes())), std::string(test::view(err.bytes()))};
}

struct KeyRingCase {
  const char* name;
  std::string content;  // empty with `missing` set: no file at all
  bool missing;
  const char* errPrefix;
};

void PrintTo(const KeyRingCase& c, std::ostream* out) {
  *out << c.name;
}

class KeyRingFailure : public ::testing::TestWithParam<KeyRingCase> {};

TEST_P(KeyRingFailure, EndsTheRunBeforeStandardInputIsRead) {
  const KeyRingCase& c = GetParam();
  test::Home home;
  if (!c.missing) home.writeKeyRing(c.content);
  Untouchable in;
  Outcome outcome = runMain(in);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err.rfind(c.errPrefix, 0), 0u) << outcome.err;
  ASSERT_FALSE(outcome.err.empty());
  EXPECT_EQ(outcome.err.back(), '\n');
  EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
}

std::string fixture(const char* path) {
  auto bytes = test::readFixture(path);
  return std::string(bytes.begin(), bytes.end());
}

INSTANTIATE_TEST_SUITE_P(
    Decryptor, KeyRingFailure,
    ::testing::Values(KeyRingCase{"missing", "", true, "IOException: "},
                      KeyRingCase{"armoured", "-----BEGIN PGP PRIVATE KEY BLOCK-----\n\nlQ==\n",
                                  false, "PGPException: "},
                      KeyRingCase{"publicAfterSecret", fixture("keys/public-after-secret.gpg"),
                                  false, "PGPException: "},
                      KeyRingCase{"cut", fixture("keys/cut.gpg"), false, ""},
                      KeyRingCase{"unsupportedAlgorithm", fixture("keys/unsupported.gpg"), false,
                                  "PGPException: "}),
    [](const ::testing::TestParamInfo<KeyRingCase>& param) {
      return std::string(param.param.name);
    });

TEST(Decryptor, MissingKeyRingNamesItsPath) {
  test::Home home;
  Untouchable in;
  Outcome outcome = runMain(in);
  EXPECT_EQ(outcome.err,
            "IOException: " + home.path() + "/.gnupg/secring.gpg (No such file or directory)\n");
}

TEST(Decryptor, UnsupportedAlgorithmIsNamed) {
  test::Home home;
  home.writeKeyRing(fixture("keys/unsupported.gpg"));
  Untouchable in;
  Outcome outcome = runMain(in);
  EXPECT_NE(outcome.err.find("22"), std::string::npos) << outcome.err;
}

TEST(Decryptor, EmptyKeyRingDeclinesSilently) {
  test::Home home;
  home.writeKeyRing("");
  io::ByteArrayInputStream in(nullptr, 0);
  Outcome outcome = runMain(in);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

TEST(Decryptor, MemoryExhaustionIsAFailureLine) {
  test::Home home;
  home.writeKeyRing("");
  OutOfMemory in;
  Outcome outcome = runMain(in);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "OutOfMemoryError\n");
}

}  // namespace
}  // namespace ornavel::pgp
