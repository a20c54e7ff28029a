/*
 * Gives a test a private home directory. The constructor creates it, remembers the current HOME
 * and redirects it; the destructor puts HOME back and deletes the tree. The variable belongs to
 * the whole process, so objects that overlap must be destroyed in reverse order of creation.
 */
#include "support/Home.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace ornavel::pgp::test {

Home::Home() {
  char pattern[] = "/tmp/pgp-home-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
  std::filesystem::create_directory(m_path + "/.gnupg");
  if (const char* previous = std::getenv("HOME")) {
    m_previous = previous;
    m_hadPrevious = true;
  }
  setenv("HOME", m_path.c_str(), 1);
}

Home::~Home() {
  if (m_hadPrevious) {
    setenv("HOME", m_previous.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  // With an error_code, a failed removal is reported there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

void Home::writeKeyRing(const std::string& bytes) const {
  writeFile(".gnupg/secring.gpg", bytes);
}

std::string Home::writeFile(const std::string& name, const std::string& bytes) const {
  std::string path = m_path + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

}  // namespace ornavel::pgp::test
