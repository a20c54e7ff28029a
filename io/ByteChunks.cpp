#include "io/ByteChunks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace ornavel::pgp::io {

namespace {

// Straight from the kernel, so that freeing a block returns its pages at once (malloc keeps
// freed blocks of this size on its heap once its mmap threshold has risen).
uint8_t* mapBlock(size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<uint8_t*>(p);
}

}  // namespace

ByteChunks::~ByteChunks() {
  release();
}

void ByteChunks::release() {
  for (uint8_t* block : m_blocks) munmap(block, kBlockSize);
  m_blocks.clear();
  m_used = kBlockSize;
  m_size = 0;
}

void ByteChunks::addBlock() {
  m_blocks.reserve(m_blocks.size() + 1);
  m_blocks.push_back(mapBlock(kBlockSize));
  m_used = 0;
}

void ByteChunks::write(const uint8_t* data, size_t length) {
  while (length != 0) {
    if (m_used == kBlockSize) addBlock();
    const size_t n = std::min(length, kBlockSize - m_used);
    std::memcpy(m_blocks.back() + m_used, data, n);
    m_used += n;
    m_size += n;
    data += n;
    length -= n;
  }
}

void ByteChunks::readAll(InputStream& in) {
  for (;;) {
    if (m_used == kBlockSize) addBlock();
    const size_t n = in.read(m_blocks.back() + m_used, kBlockSize - m_used);
    if (n == 0) return;
    m_used += n;
    m_size += n;
  }
}

std::vector<uint8_t> ByteChunks::take() {
  std::vector<uint8_t> out;
  out.reserve(m_size);
  size_t left = m_size;
  for (uint8_t*& block : m_blocks) {
    const size_t n = std::min(left, kBlockSize);
    out.insert(out.end(), block, block + n);
    left -= n;
    munmap(block, kBlockSize);
    block = nullptr;
  }
  m_blocks.clear();
  release();
  return out;
}

}  // namespace ornavel::pgp::io
