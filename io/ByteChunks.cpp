#include "io/ByteChunks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "io/FileStreams.h"

namespace ornavel::pgp::io {

namespace {

// A small first mapping keeps small messages small; it doubles from there.
constexpr size_t kFirstCapacity = size_t{256} << 10;
constexpr size_t kHugePage = size_t{2} << 20;
// From this capacity on, data goes onto huge pages where the kernel offers them (madvise
// mode): large data is written once, front to back, and one fault per 2 MiB instead of one per
// 4 KiB page is most of the cost of fresh memory. Below it, a partly used huge page would be
// cleared in full for little.
constexpr size_t kHugeFrom = size_t{4} << 20;
// Doubling stops here: a 32-bit process has little address space to spare, and growing costs
// little either way (page tables move, no data).
constexpr size_t kLargestStep = size_t{64} << 20;
// Reads straight into the mapping ask for at least this much.
constexpr size_t kMinRead = size_t{64} << 10;

size_t pageSize() {
  static const size_t size = [] {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : size_t{4096};
  }();
  return size;
}

// `size` rounded up to whole pages; 0 when that does not fit a size_t.
size_t roundToPages(size_t size) {
  const size_t page = pageSize();
  if (size > std::numeric_limits<size_t>::max() - (page - 1)) return 0;
  return (size + page - 1) / page * page;
}

}  // namespace

ByteChunks::~ByteChunks() {
  if (m_data != nullptr) munmap(m_data, m_capacity);
}

void ByteChunks::grow(size_t needed) {
  size_t capacity = m_capacity == 0 ? kFirstCapacity : m_capacity;
  while (capacity < needed) {
    const size_t step = std::min(capacity, kLargestStep);
    if (capacity > std::numeric_limits<size_t>::max() - step) {
      capacity = needed;
      break;
    }
    capacity += step;
  }
  capacity = roundToPages(capacity);
  if (capacity == 0) throw std::bad_alloc();

  void* data;
  if (m_data == nullptr) {
    data = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  } else {
#ifdef MREMAP_MAYMOVE
    data = mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE);
#else
    data = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data != MAP_FAILED) {
      std::memcpy(data, m_data, m_size);
      munmap(m_data, m_capacity);
    }
#endif
  }
  if (data == MAP_FAILED) throw std::bad_alloc();
  m_data = static_cast<uint8_t*>(data);
  m_capacity = capacity;

#ifdef MADV_HUGEPAGE
  // A hint, failures ignored. It covers the whole mapping: a flag on part of it would split it
  // in two, and mremap moves only a single one. The flag moves with the mapping.
  if (m_capacity >= kHugeFrom) madvise(m_data, m_capacity, MADV_HUGEPAGE);
#endif
}

void ByteChunks::write(const uint8_t* data, size_t length) {
  if (length == 0) return;
  if (length > m_capacity - m_size) {
    if (length > std::numeric_limits<size_t>::max() - m_size) throw std::bad_alloc();
    grow(m_size + length);
  }
  std::memcpy(m_data + m_size, data, length);
  m_size += length;
}

void ByteChunks::readAll(InputStream& in) {
  for (;;) {
    if (m_capacity - m_size < kMinRead) {
      if (kMinRead > std::numeric_limits<size_t>::max() - m_size) throw std::bad_alloc();
      grow(m_size + kMinRead);
    }
    const size_t n = in.read(m_data + m_size, m_capacity - m_size);
    if (n == 0) return;
    m_size += n;
  }
}

Buffer ByteChunks::take() {
  if (m_data == nullptr) return Buffer();
  size_t length = m_capacity;
  // Give back the address space beyond the content (a 32-bit process has little of it). Unmapping
  // the tail rather than shrinking with mremap: qemu's user-mode emulation, which runs the 32-bit
  // test suite, loses track of pages that a shrinking mremap gives back.
  const size_t used = std::max(roundToPages(m_size), pageSize());
  if (used < m_capacity && munmap(m_data + used, m_capacity - used) == 0) length = used;
  Buffer buffer = Buffer::adoptMapping(m_data, length, 0, m_size);
  m_data = nullptr;
  m_capacity = 0;
  m_size = 0;
  return buffer;
}

SharedBuffer readShared(InputStream& in) {
  if (auto* descriptor = dynamic_cast<FdInputStream*>(&in)) {
    if (std::optional<Buffer> file = Buffer::mapFile(descriptor->fd())) {
      return std::make_shared<const Buffer>(std::move(*file));
    }
  }
  ByteChunks chunks;
  chunks.readAll(in);
  return std::make_shared<const Buffer>(chunks.take());
}

}  // namespace ornavel::pgp::io
