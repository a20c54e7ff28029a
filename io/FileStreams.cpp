/*
 * Reads and writes file descriptors through the POSIX calls and reports failures as IOException
 * with the errno text. Both input streams share one read loop. The output stream gathers small
 * writes in its buffer, so a caller must end with flush() to get the last bytes out.
 */
#include "io/FileStreams.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "io/Exception.h"

namespace ornavel::pgp::io {

std::string systemError(const std::string& message, int error) {
  return message + " (" + std::strerror(error) + ")";
}

namespace {

size_t readFd(int fd, uint8_t* buffer, size_t length, const char* what) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, length);
    if (n >= 0) return static_cast<size_t>(n);
    // EINTR means a signal came before anything was read, so the call is repeated.
    if (errno != EINTR) throw IOException(systemError(what, errno));
  }
}

}  // namespace

FileInputStream::FileInputStream(const std::string& path) : m_path(path) {
  do {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (m_fd < 0 && errno == EINTR);
  if (m_fd < 0) throw IOException(systemError(path, errno));
}

FileInputStream::~FileInputStream() {
  if (m_fd >= 0) ::close(m_fd);
}

size_t FileInputStream::read(uint8_t* buffer, size_t length) {
  if (m_fd < 0) throw IOException(m_path + " (stream closed)");
  return readFd(m_fd, buffer, length, m_path.c_str());
}

void FileInputStream::close() {
  if (m_fd < 0) return;
  int fd = m_fd;
  // Cleared first, so that neither a second close() nor the destructor closes the number again,
  // even when this call throws.
  m_fd = -1;
  if (::close(fd) != 0 && errno != EINTR) throw IOException(systemError(m_path, errno));
}

size_t FdInputStream::read(uint8_t* buffer, size_t length) {
  return readFd(m_fd, buffer, length, "read error");
}

FdOutputStream::FdOutputStream(int fd, size_t bufferSize) : m_fd(fd), m_buffer(bufferSize) {}

void FdOutputStream::write(const uint8_t* data, size_t length) {
  if (length >= m_buffer.size()) {
    // Buffered bytes go out first to keep the order; the large block then skips the copy.
    flush();
    writeOut(data, length);
    return;
  }
  if (length > m_buffer.size() - m_used) {
    writeOut(m_buffer.data(), m_used);
    m_used = 0;
  }
  std::memcpy(m_buffer.data() + m_used, data, length);
  m_used += length;
}

void FdOutputStream::flush() {
  size_t used = m_used;
  // Reset before writing, so that a flush() after a failed one does not send the same bytes twice.
  m_used = 0;
  writeOut(m_buffer.data(), used);
}

void FdOutputStream::writeOut(const uint8_t* data, size_t length) {
  while (length != 0) {
    ssize_t n = ::write(m_fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IOException(systemError("write error", errno));
    }
    // write(2) may take fewer bytes than asked; the loop goes on with the rest.
    data += n;
    length -= static_cast<size_t>(n);
  }
}

}  // namespace ornavel::pgp::io
