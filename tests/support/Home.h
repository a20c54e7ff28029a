#pragma once

#include <string>

namespace ornavel::pgp::test {

// A temporary home directory, set as HOME for the lifetime of the object (the previous value is
// restored), with a .gnupg folder for the key ring.
class Home final {
 public:
  Home();
  ~Home();
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;

  const std::string& path() const { return m_path; }
  void writeKeyRing(const std::string& bytes) const;
  // A file under the home, for a pass phrase say; returns its path.
  std::string writeFile(const std::string& name, const std::string& bytes) const;

 private:
  std::string m_path;
  std::string m_previous;
  bool m_hadPrevious = false;
};

}  // namespace ornavel::pgp::test
