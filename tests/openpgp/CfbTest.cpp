/*
 * Checks CFB decryption at two levels. CfbCipher is run directly on a known vector, on data for
 * each cipher and across resync(). CfbDecryptedDataStream is then run over whole packet bodies
 * that open() wraps, where tag 9 uses the resync form and tag 18 has a version octet and a
 * modification detection code. Stream tests read the data and then call finish(), which reports a
 * missing or wrong code. Sizes of source blocks and reads are varied because the result must not
 * depend on them.
 */
#include "openpgp/CfbCipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "openpgp/CfbDecryptedDataStream.h"
#include "openpgp/Crypto.h"
#include "openpgp/PGPException.h"
#include "support/Bytes.h"
#include "support/packets/PacketBuilder.h"

namespace ornavel::pgp::openpgp {
namespace {

using test::Bytes;
using test::operator+;

Bytes unhex(const std::string& hex) {
  Bytes out;
  // Two digits make one octet, and an odd last digit is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

Bytes pattern(size_t length) {
  Bytes out(length);
  for (size_t i = 0; i < length; ++i) {
    // i * 7 alone repeats every 256 octets. The quotient breaks that up: octet 0 is 0, but octet
    // 256 is 1792 + 1, which is 1 modulo 256.
    out[i] = static_cast<uint8_t>(i * 7 + i / 251);
  }
  return out;
}

// A null `iv` is passed on as a null pointer. That is how open() builds its cipher, since a packet
// body starts with an encrypted prefix and supplies no separate IV.
std::unique_ptr<CfbCipher> cfb(uint8_t algorithm, const Bytes& key, const Bytes* iv) {
  return std::make_unique<CfbCipher>(
      std::make_unique<BlockCipher>(algorithm, key.data(), key.size()), iv ? iv->data() : nullptr);
}

// Decrypts in pieces of the given sizes, cycling through them.
Bytes decryptInPieces(CfbCipher& cipher, Bytes data, const std::vector<size_t>& pieces) {
  // The data is a copy decrypted in place, so the caller can use its ciphertext again. With pieces
  // {3, 17}, 64 octets go as 3, 17, 3, 17, 3, 17, 3, 1. At least one piece must be above zero or
  // the loop never ends.
  size_t pos = 0;
  for (size_t i = 0; pos < data.size(); ++i) {
    const size_t n = std::min(pieces[i % pieces.size()], data.size() - pos);
    cipher.decrypt(data.data() + pos, n);
    pos += n;
  }
  return data;
}

TEST(CfbTest, Aes128KnownVector) {
  // NIST SP 800-38A F.3.13, CFB128-AES128.
  const Bytes key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const Bytes iv = unhex("000102030405060708090a0b0c0d0e0f");
  const Bytes plain = unhex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc119"
      "1a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const Bytes cipherText = unhex(
      "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b26751f67a3cbb140b1808cf1"
      "87a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6");
  // Pieces of 16 stop on block boundaries, while 15 and 2 stop just short of them and cross them.
  // Each run needs a new cipher, because decrypting advances its state.
  for (const auto& pieces : std::vector<std::vector<size_t>>{{64}, {1}, {3, 17}, {16}, {15, 2}}) {
    auto c = cfb(kAes128, key, &iv);
    EXPECT_EQ(decryptInPieces(*c, cipherText, pieces), plain) << pieces[0];
  }
}

TEST(CfbTest, MatchesBotanModeForEveryCipher) {
  // 10005 is a multiple of neither 8 nor 16, so the last block is partial for either block size.
  const Bytes plain = pattern(10000 + 5);
  for (uint8_t algorithm : std::vector<uint8_t>{kTripleDes, kCast5, kBlowfish, kDes, kAes128,
                                                kAes192, kAes256, kTwofish}) {
    const auto session = test::SessionKey::make(algorithm, 3);
    const Bytes iv = pattern(BlockCipher::blockSizeOf(algorithm));
    const Bytes encrypted = test::cfbEncrypt(algorithm, session.key, iv, plain);
    for (const auto& pieces :
         std::vector<std::vector<size_t>>{{plain.size()}, {1, 5, 4099}, {7}, {8192, 3}}) {
      auto c = cfb(algorithm, session.key, &iv);
      EXPECT_EQ(decryptInPieces(*c, encrypted, pieces), plain) << int(algorithm);
    }
  }
}

TEST(CfbTest, ResyncTakesTheLastCiphertextBlock) {
  // Two runs encrypted separately, the second with the last block of ciphertext so far as IV
  // (GnuPG's sync), decrypt as one stream with resync() between them.
  const auto session = test::SessionKey::make(kCast5);
  const Bytes iv = pattern(8);
  // 8 and 16 end on a block boundary, where resync() must make no difference, because CFB already
  // feeds on the last ciphertext block there. 3 and 13 end inside a block.
  for (size_t firstLength : {3u, 8u, 13u, 16u}) {
    const Bytes a = pattern(firstLength);
    const Bytes b = pattern(29);
    const Bytes ca = test::cfbEncrypt(kCast5, session.key, iv, a);
    // The IV goes in front because the first run may be shorter than a block. After three octets,
    // the second IV is the last five octets of the first one followed by those three.
    Bytes stream = iv;
    stream.insert(stream.end(), ca.begin(), ca.end());
    const Bytes iv2(stream.end() - 8, stream.end());
    const Bytes cb = test::cfbEncrypt(kCast5, session.key, iv2, b);
    auto c = cfb(kCast5, session.key, &iv);
    Bytes da = ca;
    c->decrypt(da.data(), da.size());
    // Without this the cipher would go on using the rest of the current keystream block, and the
    // second run would come out wrong.
    c->resync();
    Bytes db = cb;
    c->decrypt(db.data(), db.size());
    EXPECT_EQ(da, a) << firstLength;
    EXPECT_EQ(db, b) << firstLength;
  }
}

// A body that hands out at most `chunk` octets a read, as a packet body across partial
// lengths or armour lines would.
class TrickleStream final : public io::InputStream {
 public:
  TrickleStream(Bytes data, size_t chunk) : m_data(std::move(data)), m_chunk(chunk) {}
  size_t read(uint8_t* buffer, size_t length) override {
    // At the end this is 0, which the readers take as the end of the body.
    const size_t n = std::min({length, m_chunk, m_data.size() - m_pos});
    std::copy(m_data.begin() + static_cast<std::ptrdiff_t>(m_pos),
              m_data.begin() + static_cast<std::ptrdiff_t>(m_pos + n), buffer);
    m_pos += n;
    return n;
  }
  // Lets a test see how much of the packet body has been consumed.
  size_t remaining() const { return m_data.size() - m_pos; }

 private:
  Bytes m_data;
  size_t m_chunk;
  size_t m_pos = 0;
};

// `body` does not own anything: it points at the stream held by `packet`, and is valid as long as
// that stays in place.
struct Opened {
  std::shared_ptr<EncryptedDataPacket> packet;
  TrickleStream* body;
  std::unique_ptr<DecryptedDataStream> stream;
};

Opened open(uint8_t tag, const test::SessionKey& session, Bytes body, size_t chunk = 1 << 20) {
  Opened o;
  o.packet = std::make_shared<EncryptedDataPacket>();
  o.packet->tag = tag;
  auto trickle = std::make_unique<TrickleStream>(std::move(body), chunk);
  // Taken before the next line moves the stream into the packet.
  o.body = trickle.get();
  o.packet->body = std::move(trickle);
  // Construction already rejects bodies that are too short or have an unsupported version, so
  // those failures come out of open() itself.
  o.stream = std::make_unique<CfbDecryptedDataStream>(o.packet,
                                                      cfb(session.algorithm, session.key, nullptr));
  return o;
}

Bytes readInPieces(io::InputStream& in, size_t piece) {
  Bytes out;
  Bytes buffer(piece);
  for (;;) {
    const size_t n = in.read(buffer.data(), buffer.size());
    if (n == 0) {
      return out;
    }
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

// Only a PGPException becomes text. Another exception goes through and fails the test, and the
// fixed reply lets callers compare success in the same way.
std::string failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const PGPException& e) {
    return e.message();
  }
  return "(no failure)";
}

TEST(CfbTest, EncryptedDataWithResyncInOddReads) {
  for (uint8_t algorithm : std::vector<uint8_t>{kTripleDes, kCast5, kAes256}) {
    const auto session = test::SessionKey::make(algorithm);
    for (size_t length : {0u, 1u, 100000u}) {
      const Bytes plain = pattern(length);
      for (size_t chunk : {1u, 7u, 4096u}) {
        for (size_t piece : {1u, 13u, 65536u}) {
          // For the long data just the largest block and read sizes are run. The small ones are
          // covered by lengths 0 and 1.
          if (length > 1000 && (chunk < 100 || piece < 100)) {
            continue;
          }
          auto o = open(9, session, test::sedBody(session, plain), chunk);
          EXPECT_EQ(readInPieces(*o.stream, piece), plain)
              << int(algorithm) << " " << length << " " << chunk << " " << piece;
          o.stream->finish();
        }
      }
    }
  }
}

TEST(CfbTest, IntegrityProtectedDataInOddReads) {
  for (uint8_t algorithm : std::vector<uint8_t>{kCast5, kAes128, kTwofish}) {
    const auto session = test::SessionKey::make(algorithm);
    // The code at the end takes 22 octets, and lengths around that test the hold-back. The stream
    // cannot tell data from code until the body ends, so it has to keep the latest 22 octets from
    // the reader.
    for (size_t length : {0u, 1u, 21u, 22u, 23u, 100000u}) {
      const Bytes plain = pattern(length);
      for (size_t chunk : {1u, 5u, 40000u}) {
        for (size_t piece : {1u, 22u, 65536u}) {
          if (length > 1000 && (chunk < 100 || piece < 100)) {
            continue;
          }
          auto o = open(18, session, test::seipdBody(session, plain), chunk);
          EXPECT_EQ(readInPieces(*o.stream, piece), plain)
              << int(algorithm) << " " << length << " " << chunk << " " << piece;
          EXPECT_NO_THROW(o.stream->finish());
        }
      }
    }
  }
}

TEST(CfbTest, ResyncAndPlainCfbAreNotInterchangeable) {
  const auto session = test::SessionKey::make(kCast5);
  const Bytes plain = pattern(64);
  // A version octet is put in front so that the resync body has the layout tag 18 expects. The
  // reverse case below takes it off.
  auto asPlain = open(18, session, Bytes{1} + test::sedBody(session, plain));
  EXPECT_NE(readInPieces(*asPlain.stream, 100), plain);
  const Bytes protectedBody = test::seipdBody(session, plain);
  auto asResync = open(9, session, Bytes(protectedBody.begin() + 1, protectedBody.end()));
  EXPECT_NE(readInPieces(*asResync.stream, 100), plain);
}

TEST(CfbTest, ModificationDetectionCode) {
  const auto session = test::SessionKey::make(kAes128);
  const Bytes plain = pattern(5000);
  struct Case {
    const char* name;
    Bytes body;
    const char* failure;
  };
  Bytes flipped = test::seipdBody(session, plain);
  // Skips the version octet and the 18 octets of prefix, to land on octet 2000 of the data.
  flipped[1 + 18 + 2000] ^= 0x01;  // one bit of the data
  Bytes flippedCode = test::seipdBody(session, plain);
  flippedCode.back() ^= 0x80;
  Bytes cut = test::seipdBody(session, plain);
  // With one octet gone, the final 22 start one octet too early and the code's header is not where
  // it should be. This is reported as a missing code, not as a failed check.
  cut.resize(cut.size() - 1);
  const Case cases[] = {
      {"wrong hash", test::seipdBody(session, plain, test::Mdc::kWrong), "integrity check failed"},
      {"flipped data bit", flipped, "integrity check failed"},
      {"flipped code bit", flippedCode, "integrity check failed"},
      {"missing", test::seipdBody(session, plain, test::Mdc::kMissing),
       "modification detection code missing"},
      {"bad code header", test::seipdBody(session, plain, test::Mdc::kBadHeader),
       "modification detection code missing"},
      {"truncated by one", cut, "modification detection code missing"},
  };
  for (const auto& c : cases) {
    auto o = open(18, session, c.body, 333);
    // Reading runs to the end without complaint even for altered data. The octets are unverified
    // until finish() has returned.
    readInPieces(*o.stream, 1000);
    EXPECT_EQ(failureOf([&] { o.stream->finish(); }), c.failure) << c.name;
  }
}

TEST(CfbTest, FinishReadsTheRestOfThePacket) {
  const auto session = test::SessionKey::make(kAes128);
  const Bytes plain = pattern(70000);
  auto o = open(18, session, test::seipdBody(session, plain), 4096);
  Bytes some(100);
  ASSERT_EQ(o.stream->read(some.data(), some.size()), 100u);
  // Far less than the 70000 octets has been read, yet finish() must decrypt the rest to check the
  // code, which leaves the body used up and later reads at 0.
  o.stream->finish();
  EXPECT_EQ(o.body->remaining(), 0u);
  EXPECT_EQ(o.stream->read(some.data(), some.size()), 0u);
  const auto cast = test::SessionKey::make(kCast5);
  auto tag9 = open(9, cast, test::sedBody(cast, plain), 4096);
  // Tag 9 has no code to check, but finish() must still consume its body.
  ASSERT_GT(tag9.stream->read(some.data(), some.size()), 0u);
  tag9.stream->finish();
  EXPECT_EQ(tag9.body->remaining(), 0u);
}

TEST(CfbTest, DataShorterThanPrefixAndCode) {
  const auto aes = test::SessionKey::make(kAes128);
  const auto cast = test::SessionKey::make(kCast5);
  const Bytes full9 = test::sedBody(cast, {});
  const Bytes full18 = test::seipdBody(aes, {});  // version, 18 prefix, 22 code
  // The prefix is one block plus two octets: 8 + 2 for this cipher, and 16 + 2 for AES. With the
  // version octet and the code, the AES body comes to 1 + 18 + 22 = 41.
  ASSERT_EQ(full9.size(), 10u);
  ASSERT_EQ(full18.size(), 41u);
  for (size_t length = 0; length < full9.size(); ++length) {
    EXPECT_EQ(failureOf([&] { open(9, cast, Bytes(full9.begin(), full9.begin() + long(length))); }),
              "encrypted data too short")
        << length;
  }
  for (size_t length = 0; length < full18.size(); ++length) {
    EXPECT_EQ(
        failureOf([&] { open(18, aes, Bytes(full18.begin(), full18.begin() + long(length))); }),
        "encrypted data too short")
        << length;
  }
  // Exactly the minimum length is accepted, as a packet with no data in it.
  EXPECT_EQ(failureOf([&] { open(9, cast, full9); }), "(no failure)");
  EXPECT_EQ(failureOf([&] { open(18, aes, full18); }), "(no failure)");
  Bytes version2 = full18;
  // The length is left right, so it is the version check that fails.
  version2[0] = 2;
  EXPECT_EQ(failureOf([&] { open(18, aes, version2); }), "unsupported encrypted data version 2");
}

}  // namespace
}  // namespace ornavel::pgp::openpgp
