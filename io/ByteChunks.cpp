#include "io/ByteChunks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace ornavel::pgp::io {

namespace {

// A small first block keeps small messages small; the later ones are huge-page sized.
constexpr size_t kFirstBlock = size_t{256} << 10;
constexpr size_t kHugePage = size_t{2} << 20;

// Pages straight from the kernel, so that freeing a block returns them at once (malloc keeps
// freed blocks of this size on its heap once its mmap threshold has risen).
uint8_t* mapPages(size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<uint8_t*>(p);
}

// Large data is written once, front to back: one fault per huge page instead of one per 4 KiB
// page, where the kernel offers transparent huge pages (madvise mode); a hint, failures ignored.
void adviseHugePages(uint8_t* data, size_t size) {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (start + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
  const uintptr_t last = (start + size) & ~uintptr_t{kHugePage - 1};
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

// kHugePage octets at a huge-page boundary.
uint8_t* mapHugeBlock() {
  uint8_t* raw = mapPages(2 * kHugePage);
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
  const size_t head = aligned - start;
  if (head != 0) munmap(raw, head);
  if (kHugePage - head != 0) munmap(raw + head + kHugePage, kHugePage - head);
  uint8_t* block = raw + head;
  adviseHugePages(block, kHugePage);
  return block;
}

}  // namespace

ByteChunks::~ByteChunks() {
  release();
}

void ByteChunks::release() {
  for (const Block& block : m_blocks) munmap(block.data, block.capacity);
  m_blocks.clear();
  m_used = 0;
  m_size = 0;
}

void ByteChunks::addBlock() {
  m_blocks.reserve(m_blocks.size() + 1);
  if (m_blocks.empty()) {
    m_blocks.push_back({mapPages(kFirstBlock), kFirstBlock});
  } else {
    m_blocks.push_back({mapHugeBlock(), kHugePage});
  }
  m_used = 0;
}

void ByteChunks::write(const uint8_t* data, size_t length) {
  while (length != 0) {
    if (m_blocks.empty() || m_used == m_blocks.back().capacity) addBlock();
    const Block& block = m_blocks.back();
    const size_t n = std::min(length, block.capacity - m_used);
    std::memcpy(block.data + m_used, data, n);
    m_used += n;
    m_size += n;
    data += n;
    length -= n;
  }
}

void ByteChunks::readAll(InputStream& in) {
  for (;;) {
    if (m_blocks.empty() || m_used == m_blocks.back().capacity) addBlock();
    const Block& block = m_blocks.back();
    const size_t n = in.read(block.data + m_used, block.capacity - m_used);
    if (n == 0) return;
    m_used += n;
    m_size += n;
  }
}

std::vector<uint8_t> ByteChunks::take() {
  std::vector<uint8_t> out;
  out.reserve(m_size);
  if (m_size >= 2 * kHugePage) adviseHugePages(out.data(), m_size);
  size_t left = m_size;
  for (Block& block : m_blocks) {
    const size_t n = std::min(left, block.capacity);
    out.insert(out.end(), block.data, block.data + n);
    left -= n;
    munmap(block.data, block.capacity);
    block.capacity = 0;
  }
  m_blocks.clear();
  release();
  return out;
}

}  // namespace ornavel::pgp::io
