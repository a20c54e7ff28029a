#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ornavel::pgp {

// The pass phrase that unlocks secret keys: the first line of the file named by
// PGP_PASSPHRASE_FILE (without its LF or CR LF), as bytes; empty when the variable is unset.
// Its bytes are wiped when it goes.
class Passphrase final {
 public:
  static Passphrase fromEnvironment();
  static Passphrase fromFile(const char* path);

  Passphrase() = default;
  Passphrase(Passphrase&& other) noexcept;
  Passphrase& operator=(Passphrase&&) = delete;
  Passphrase(const Passphrase&) = delete;
  ~Passphrase();

  const uint8_t* data() const { return m_bytes.get(); }
  size_t size() const { return m_size; }

 private:
  void append(const uint8_t* data, size_t length);

  std::unique_ptr<uint8_t[]> m_bytes;
  size_t m_size = 0;
  size_t m_capacity = 0;
};

}  // namespace ornavel::pgp
