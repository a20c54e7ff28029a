#pragma once

#include <string>
#include <vector>

#include "io/InputStream.h"
#include "io/OutputStream.h"

namespace ornavel::pgp::io {

// A file opened for reading. close() reports its failure; the destructor closes quietly when
// close() was not reached (the failure that got us there is the one to report).
class FileInputStream final : public InputStream {
 public:
  explicit FileInputStream(const std::string& path);
  ~FileInputStream() override;
  size_t read(uint8_t* buffer, size_t length) override;
  void close();

 private:
  int m_fd;
  std::string m_path;
};

// Reads a file descriptor it does not own (standard input).
class FdInputStream final : public InputStream {
 public:
  explicit FdInputStream(int fd) : m_fd(fd) {}
  size_t read(uint8_t* buffer, size_t length) override;
  int fd() const { return m_fd; }

 private:
  int m_fd;
};

// Buffered writes to a file descriptor it does not own (standard output). Every write(2) is
// checked: a full disk or a closed pipe is a failure, never silent success.
class FdOutputStream final : public OutputStream {
 public:
  explicit FdOutputStream(int fd, size_t bufferSize = 65536);
  using OutputStream::write;
  void write(const uint8_t* data, size_t length) override;
  void flush() override;

 private:
  void writeOut(const uint8_t* data, size_t length);

  int m_fd;
  std::vector<uint8_t> m_buffer;
  size_t m_used = 0;
};

// "message (strerror)" for an errno value.
std::string systemError(const std::string& message, int error);

}  // namespace ornavel::pgp::io
