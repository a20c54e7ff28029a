/*
 * Checks how the packet reader finds packet boundaries for old and new header forms, including
 * bodies split into partial chunks. Each header case is turned into bytes around a predictable
 * body, usually followed by a small second packet, and is then read back from a source with
 * different step sizes. Input that stops inside a header or body has to raise io::EOFException,
 * while an octet that cannot start a packet raises PGPException.
 */
#include "openpgp/PacketInputStream.h"

#include <gtest/gtest.h>

#include "io/ByteArrayInputStream.h"
#include "io/Exception.h"
#include "openpgp/PGPException.h"
#include "openpgp/PacketBodyInputStream.h"
#include "tests/openpgp/CaseName.h"
#include "tests/openpgp/TrickleInputStream.h"

namespace ornavel::pgp::openpgp {
namespace {

using Bytes = std::vector<uint8_t>;

// Neighbouring octets always differ (1, 8, 15 and so on, modulo 256), so a lost, doubled or
// swallowed octet changes the comparison.
Bytes pattern(size_t length) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

struct HeaderCase {
  const char* name;
  Bytes header;  // followed by `length` octets of pattern (chunk headers spliced in below)
  int tag;
  // The length of the whole body over all chunks. For a partial case it must be at least the sum
  // of `chunks`; the rest is the final chunk.
  size_t length;
  // Partial lengths: the chunk sizes and the header of the final chunk.
  std::vector<size_t> chunks;
  // Has to announce exactly that rest: C0 6C means ((0xC0 - 192) << 8) + 0x6C + 192 = 300, as in
  // PartialTwoOctetEnd.
  Bytes finalHeader;
};

// RFC 4880 4.2: every header form. Bodies follow the header; partial bodies are split.
const HeaderCase kHeaderCases[] = {
    {"OldOneOctet", {0x88, 0x05}, 2, 5, {}, {}},
    {"OldTwoOctet", {0xA5, 0x01, 0x2C}, 9, 300, {}, {}},
    {"OldFourOctet", {0xAE, 0x00, 0x00, 0x00, 0x03}, 11, 3, {}, {}},
    {"OldIndeterminate", {0xA3}, 8, 70, {}, {}},
    {"NewOneOctet", {0xC2, 191}, 2, 191, {}, {}},
    {"NewTwoOctetSmallest", {0xCB, 0xC0, 0x00}, 11, 192, {}, {}},
    {"NewTwoOctetLargest", {0xCB, 0xDF, 0xFF}, 11, 8383, {}, {}},
    {"NewFiveOctet", {0xD2, 0xFF, 0x00, 0x00, 0x20, 0x01}, 18, 8193, {}, {}},
    {"NewTagAbove15", {0xFC, 0x00}, 60, 0, {}, {}},
    {"Partial", {0xCB, 0xE9}, 11, 512 + 1024 + 7, {512, 1024}, {0x07}},
    {"PartialTwoOctetEnd", {0xCB, 0xE0}, 11, 1 + 2 + 300, {1, 2}, {0xC0, 0x6C}},
    {"PartialFiveOctetEnd", {0xD2, 0xE9}, 18, 512 + 5, {512}, {0xFF, 0, 0, 0, 5}},
    {"PartialEmptyEnd", {0xD2, 0xE9}, 18, 512, {512}, {0x00}},
};

class PacketHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// Lays out header, chunks and final chunk. The first chunk's length octet is already the last
// octet of c.header, so only later chunks get one here.
Bytes encode(const HeaderCase& c, const Bytes& body) {
  Bytes data = c.header;
  size_t offset = 0;
  for (size_t i = 0; i < c.chunks.size(); ++i) {
    if (i != 0) {
      // Chunk i's length header: 2^n.
      uint8_t n = 0;
      while ((size_t{1} << n) != c.chunks[i]) ++n;
      // A chunk of 1024 octets gives n = 10 and the octet 0xEA. Chunk sizes must be powers of two,
      // or the search above finds no match.
      data.push_back(static_cast<uint8_t>(0xE0 | n));
    }
    data.insert(data.end(), body.begin() + static_cast<long>(offset),
                body.begin() + static_cast<long>(offset + c.chunks[i]));
    offset += c.chunks[i];
  }
  if (!c.chunks.empty()) data.insert(data.end(), c.finalHeader.begin(), c.finalHeader.end());
  // The final chunk, or the whole body when there are no chunks and offset is still 0.
  data.insert(data.end(), body.begin() + static_cast<long>(offset), body.end());
  return data;
}

TEST_P(PacketHeaderTest, BodyEndsAtPacketEnd) {
  const HeaderCase& c = GetParam();
  const Bytes body = pattern(c.length);
  Bytes data = encode(c, body);
  // A header of one octet carries no length, so its body runs to the end of the input and would
  // swallow a following packet.
  const bool indeterminate = c.header.size() == 1;
  // A second packet after it shows where the body ended (not after an indeterminate one).
  if (!indeterminate) data.insert(data.end(), {0xC2, 0x01, 0x42});
  for (size_t step : {size_t{1}, size_t{7}, size_t{100000}}) {
    test::TrickleInputStream source(data, step);
    PacketInputStream packets(source);
    // Looking at the tag does not consume the packet: readPacket still delivers it afterwards.
    ASSERT_EQ(packets.nextPacketTag(), c.tag);
    auto stream = packets.readPacket();
    Bytes read;
    io::readAll(*stream, read);
    EXPECT_EQ(read, body) << "step " << step;
    // At its end the body stream keeps returning 0 instead of running on into the next packet.
    EXPECT_EQ(stream->read(read.data(), 1), 0u);
    if (!indeterminate) {
      ASSERT_EQ(packets.nextPacketTag(), 2);
      Bytes next;
      io::readAll(*packets.readPacket(), next);
      EXPECT_EQ(next, Bytes{0x42});
    }
    EXPECT_EQ(packets.nextPacketTag(), -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, PacketHeaderTest, ::testing::ValuesIn(kHeaderCases),
                         test::CaseName());

struct TruncationCase {
  const char* name;
  Bytes data;
};

const TruncationCase kTruncations[] = {
    {"NewLengthMissing", {0xC2}},
    {"NewTwoOctetLengthCut", {0xC2, 0xC5}},
    {"NewFiveOctetLengthCut", {0xC2, 0xFF, 0x00, 0x00}},
    {"OldLengthCut", {0x89, 0x01}},
    {"BodyCut", {0x88, 0x05, 1, 2, 3}},
    {"PartialChunkCut", {0xCB, 0xE1, 1}},
    {"PartialNextLengthMissing", {0xCB, 0xE1, 1, 2}},
    {"PartialNextLengthCut", {0xCB, 0xE1, 1, 2, 0xC3}},
};

class PacketTruncationTest : public ::testing::TestWithParam<TruncationCase> {};

// Both calls sit inside the expectation, since a cut may show when the header is read or only when
// the body is drained. In PartialNextLengthMissing the chunk of two octets is complete, but a
// partial chunk must be followed by another length, so the end there is still an error.
TEST_P(PacketTruncationTest, FailsAsEndOfData) {
  io::ByteArrayInputStream source(GetParam().data);
  PacketInputStream packets(source);
  EXPECT_THROW(
      {
        auto body = packets.readPacket();
        io::drain(*body);
      },
      io::EOFException);
}

INSTANTIATE_TEST_SUITE_P(Cases, PacketTruncationTest, ::testing::ValuesIn(kTruncations),
                         test::CaseName());

// '-' is 0x2D with the top bit clear, which every packet header must have set. Text such as an
// armor line is therefore refused at its first octet.
TEST(PacketInputStreamTest, OctetWithoutTopBitIsNoPacket) {
  const Bytes data = {'-', '-'};
  io::ByteArrayInputStream source(data);
  PacketInputStream packets(source);
  EXPECT_THROW(packets.nextPacketTag(), PGPException);
}

}  // namespace
}  // namespace ornavel::pgp::openpgp
