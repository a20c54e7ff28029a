/*
 * Checks how the character set of the locale environment maps to a MIME name, and that the default
 * name is computed once and then kept. The fixture saves and restores LC_ALL around each test,
 * because the tests change it for the whole process.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "mime/MimeCharset.h"

namespace ornavel::pgp::mime {
namespace {

// Sets LC_ALL for one test and puts the old value back.
class LocaleEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("LC_ALL");
    m_hadOld = old != nullptr;
    // Copied, because a later setenv may invalidate the pointer that getenv returned.
    if (m_hadOld) m_old = old;
  }
  void TearDown() override {
    if (m_hadOld) {
      setenv("LC_ALL", m_old.c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

 private:
  bool m_hadOld = false;
  std::string m_old;
};

TEST_F(LocaleEnvironment, MimeNameOfTheLocaleCharacterSet) {
  const struct {
    const char* locale;
    const char* charset;
  } cases[] = {
      {"C.UTF-8", "UTF-8"},
      {"C", "us-ascii"},
      {"POSIX", "us-ascii"},
      {"xx_NOWHERE.NOSUCHCHARSET", "us-ascii"},  // the locale cannot be loaded
  };
  for (const auto& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(c.charset, mimeCharsetForLocale()) << c.locale;
  }
}

TEST_F(LocaleEnvironment, LeavesTheProcessLocaleAlone) {
  // A null locale only queries. The result is copied, since a later setlocale call may overwrite
  // its buffer.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ("UTF-8", mimeCharsetForLocale());
  EXPECT_EQ(before, std::setlocale(LC_ALL, nullptr));
}

TEST_F(LocaleEnvironment, DefaultIsComputedOnce) {
  const std::string& first = defaultMimeCharset();
  // Picks a locale with a different character set from the cached one, so a second computation
  // would show.
  setenv("LC_ALL", first == "UTF-8" ? "C" : "C.UTF-8", 1);
  EXPECT_EQ(&first, &defaultMimeCharset());
  EXPECT_EQ(first, defaultMimeCharset());
}

}  // namespace
}  // namespace ornavel::pgp::mime
