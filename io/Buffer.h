#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ornavel::pgp::io {

// Bytes that no longer change: a vector's, or pages mapped for them alone (a mapping that grew
// in place, or a file mapped for reading). Large messages live in a mapping, so that they are
// never copied into a vector of their exact size.
class Buffer final {
 public:
  Buffer() = default;
  explicit Buffer(std::vector<uint8_t> bytes);
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  Buffer(Buffer&& other) noexcept;
  Buffer& operator=(Buffer&& other) noexcept;
  ~Buffer();

  // Takes over `mapLength` octets mapped with mmap at `map`; the content is the `size` octets
  // from `map + offset`.
  static Buffer adoptMapping(void* map, size_t mapLength, size_t offset, size_t size) noexcept;

  // The rest of the regular file open on `fd`, mapped for reading, with the file offset moved
  // to its end; nothing when `fd` is not a regular file, holds nothing more, or cannot be mapped
  // (the caller reads it instead).
  static std::optional<Buffer> mapFile(int fd);

  const uint8_t* data() const { return m_data; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const uint8_t* begin() const { return m_data; }
  const uint8_t* end() const { return m_data + m_size; }

 private:
  void release() noexcept;

  std::vector<uint8_t> m_vector;
  void* m_map = nullptr;
  size_t m_mapLength = 0;
  bool m_fileMapping = false;
  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

}  // namespace ornavel::pgp::io
