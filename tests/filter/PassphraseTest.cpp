#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "filter/Passphrase.h"
#include "io/Exception.h"
#include "support/Home.h"

namespace ornavel::pgp {
namespace {

std::string text(const Passphrase& p) {
  return std::string(reinterpret_cast<const char*>(p.data()), p.size());
}

struct FileCase {
  const char* name;
  std::string content;
  std::string passphrase;
};

void PrintTo(const FileCase& c, std::ostream* out) {
  *out << c.name;
}

class PassphraseFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(PassphraseFile, FirstLineWithoutItsLineEnd) {
  test::Home home;
  const std::string path = home.writeFile("passphrase", GetParam().content);
  EXPECT_EQ(text(Passphrase::fromFile(path.c_str())), GetParam().passphrase);
}

INSTANTIATE_TEST_SUITE_P(
    Passphrase, PassphraseFile,
    ::testing::Values(FileCase{"noLineEnd", "secret", "secret"},
                      FileCase{"lf", "secret\nsecond line\n", "secret"},
                      FileCase{"crLf", "secret\r\n", "secret"},
                      FileCase{"crInside", "sec\rret\n", "sec\rret"},
                      FileCase{"blanksKept", " secret \n", " secret "},
                      FileCase{"utf8Bytes", "gr\xc3\xbc\xc3\x9f\n", "gr\xc3\xbc\xc3\x9f"},
                      FileCase{"empty", "", ""}, FileCase{"emptyLine", "\nsecret\n", ""},
                      FileCase{"long", std::string(1000, 'x') + "\n", std::string(1000, 'x')}),
    [](const ::testing::TestParamInfo<FileCase>& param) { return std::string(param.param.name); });

TEST(Passphrase, UnsetVariableMeansEmpty) {
  unsetenv("PGP_PASSPHRASE_FILE");
  EXPECT_EQ(Passphrase::fromEnvironment().size(), 0u);
}

TEST(Passphrase, UnreadableFileIsAFailure) {
  setenv("PGP_PASSPHRASE_FILE", "/nonexistent/passphrase", 1);
  EXPECT_THROW(Passphrase::fromEnvironment(), io::IOException);
  unsetenv("PGP_PASSPHRASE_FILE");
}

}  // namespace
}  // namespace ornavel::pgp
