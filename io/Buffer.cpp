#include "io/Buffer.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <utility>

namespace ornavel::pgp::io {

namespace {

// A mapped file that shrinks under us (another process truncates it) turns reads past its new
// end into SIGBUS. Such a fault inside one of our file mappings is reported as a failure like
// any other unreadable input; every other SIGBUS goes on to the handler that was there before.
constexpr size_t kSlots = 4;
std::atomic<uintptr_t> g_mapStart[kSlots];
std::atomic<uintptr_t> g_mapEnd[kSlots];
struct sigaction g_previous;

void onBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (size_t i = 0; i < kSlots; ++i) {
    if (address >= g_mapStart[i].load() && address < g_mapEnd[i].load()) {
      static const char kMessage[] = "IOException: the input file shrank while it was read\n";
      ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
      (void)ignored;
      _exit(1);
    }
  }
  if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
    g_previous.sa_sigaction(signal, info, context);
    return;
  }
  // Default or ignored: restore it; returning repeats the fault under it.
  sigaction(SIGBUS, &g_previous, nullptr);
  if (g_previous.sa_handler == SIG_IGN) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGBUS, &fallback, nullptr);
  } else if (g_previous.sa_handler != SIG_DFL) {
    g_previous.sa_handler(signal);
  }
}

bool watchFileMapping(const void* start, size_t length) {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &g_previous) == 0;
  }();
  if (!installed) return false;
  for (size_t i = 0; i < kSlots; ++i) {
    uintptr_t expected = 0;
    const auto begin = reinterpret_cast<uintptr_t>(start);
    if (g_mapStart[i].compare_exchange_strong(expected, begin)) {
      g_mapEnd[i].store(begin + length);
      return true;
    }
  }
  return false;
}

void unwatchFileMapping(const void* start) {
  for (size_t i = 0; i < kSlots; ++i) {
    if (g_mapStart[i].load() == reinterpret_cast<uintptr_t>(start)) {
      g_mapEnd[i].store(0);
      g_mapStart[i].store(0);
    }
  }
}

}  // namespace

Buffer::Buffer(std::vector<uint8_t> bytes)
    : m_vector(std::move(bytes)), m_data(m_vector.data()), m_size(m_vector.size()) {}

Buffer::Buffer(Buffer&& other) noexcept {
  *this = std::move(other);
}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    release();
    // A moved vector keeps its storage, so the data pointer stays valid.
    m_vector = std::move(other.m_vector);
    m_map = std::exchange(other.m_map, nullptr);
    m_mapLength = std::exchange(other.m_mapLength, 0);
    m_fileMapping = std::exchange(other.m_fileMapping, false);
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
    other.m_vector.clear();
  }
  return *this;
}

Buffer::~Buffer() {
  release();
}

void Buffer::release() noexcept {
  if (m_map != nullptr) {
    if (m_fileMapping) unwatchFileMapping(m_map);
    munmap(m_map, m_mapLength);
  }
  m_map = nullptr;
  m_mapLength = 0;
  m_fileMapping = false;
  m_vector.clear();
  m_data = nullptr;
  m_size = 0;
}

Buffer Buffer::adoptMapping(void* map, size_t mapLength, size_t offset, size_t size) noexcept {
  Buffer buffer;
  buffer.m_map = map;
  buffer.m_mapLength = mapLength;
  buffer.m_data = static_cast<const uint8_t*>(map) + offset;
  buffer.m_size = size;
  return buffer;
}

std::optional<Buffer> Buffer::mapFile(int fd) {
  // Anything unusual (not a regular file, empty, beyond the address space, a file system that
  // cannot map) is left to reading.
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const off_t position = lseek(fd, 0, SEEK_CUR);
  if (position < 0 || position >= status.st_size) return std::nullopt;
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return std::nullopt;
  const off_t start = position - position % page;
  const auto head = static_cast<uint64_t>(position - start);
  const auto rest = static_cast<uint64_t>(status.st_size - position);
  if (rest > std::numeric_limits<size_t>::max() - head) return std::nullopt;
  const auto length = static_cast<size_t>(head + rest);
  void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, start);
  if (map == MAP_FAILED) return std::nullopt;
  if (!watchFileMapping(map, length) || lseek(fd, status.st_size, SEEK_SET) < 0) {
    unwatchFileMapping(map);
    munmap(map, length);
    return std::nullopt;
  }
  Buffer buffer = adoptMapping(map, length, static_cast<size_t>(head), static_cast<size_t>(rest));
  buffer.m_fileMapping = true;
  return buffer;
}

}  // namespace ornavel::pgp::io
