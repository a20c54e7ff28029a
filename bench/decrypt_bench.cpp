// Decrypts and unpacks a 32 MB armoured AES-128 message (uncompressed and ZLIB) and measures,
// in the same run, each stage on its own: armour decoding, AES-CFB, SHA-1, inflation.
// Every figure is in bytes of plaintext (armour: decoded bytes) per second.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/ByteArrayInputStream.h"
#include "openpgp/ArmoredInputStream.h"
#include "openpgp/BcPBESecretKeyDecryptorBuilder.h"
#include "openpgp/BcPGPDigestCalculatorProvider.h"
#include "openpgp/BcPublicKeyDataDecryptorFactory.h"
#include "openpgp/CfbCipher.h"
#include "openpgp/Crypto.h"
#include "openpgp/InflaterInputStream.h"
#include "openpgp/PGPEncryptedData.h"
#include "openpgp/PGPPrivateKey.h"
#include "openpgp/PacketBodyInputStream.h"
#include "openpgp/PacketInputStream.h"
#include "support/packets/PacketBuilder.h"

namespace {

using namespace ornavel::pgp;
using test::Bytes;
using test::operator+;

// 32 << 20 is 33,554,432 bytes, exactly 512 reads of kReadSize. BM_Pipeline requires this exact
// length back.
constexpr size_t kPayload = 32u << 20;
constexpr size_t kReadSize = 65536;  // the filter's copy buffer

// Text-like data, so that ZLIB compresses it about as much as mail.
Bytes makePlaintext() {
  static const char* const kWords[] = {"the ",    "message ", "of ",  "encrypted ", "mail ",
                                       "filter ", "with ",    "a ",   "key ",       "ring\r\n",
                                       "and ",    "data ",    "CFB ", "block ",     "size "};
  Bytes out;
  out.reserve(kPayload);
  // The fixed seed makes the text identical in every run, so separate runs measure the same work.
  uint32_t x = 12345;
  while (out.size() < kPayload) {
    // The multiplication wraps modulo 2^32, as unsigned arithmetic allows. The lowest bits of such
    // a generator repeat after short periods, so the picks below shift them out first.
    x = x * 1103515245 + 12345;
    const char* w = kWords[(x >> 16) % 15];
    out.insert(out.end(), w, w + std::strlen(w));
    if ((x >> 8) % 7 == 0) {
      out.push_back(static_cast<uint8_t>('0' + (x >> 20) % 10));
    }
  }
  // A ten-character word plus a digit, added at kPayload - 1, overshoots by ten bytes; the excess
  // is cut so that the length is exact.
  out.resize(kPayload);
  return out;
}

// The member initialisers create the plaintext and session key before the constructor body builds
// messages from them. Both messages use the same literal packet, session key and recipient, so the
// two pipeline figures differ by the compression layer.
struct Fixture {
  Bytes plaintext = makePlaintext();
  test::SessionKey session = test::SessionKey::make(openpgp::kAes128);
  std::unique_ptr<openpgp::PGPPrivateKey> key;
  std::string armouredPlain;
  std::string armouredZlib;
  Bytes zlibData;  // the compressed data packet's deflate stream alone

  Fixture() {
    const auto& rsa = test::rsaKey(1);
    const auto secret = test::rsaSecretKey(rsa, 4, test::Protection::none());
    // The secret key was made without protection, so unlocking it takes a null passphrase of
    // length zero.
    key = secret.extractPrivateKey(
        *openpgp::BcPBESecretKeyDecryptorBuilder(openpgp::BcPGPDigestCalculatorProvider())
             .build(nullptr, 0));
    const Bytes literal = test::literal(plaintext, 'b', "", 0, test::Header::kNewPartial);
    armouredPlain =
        test::armor(test::pkesk(secret.keyID, rsa, session) +
                    test::seipd(session, literal, test::Mdc::kCorrect, test::Header::kNewPartial));
    // Kept without the leading algorithm octet, which is added only for the packet below;
    // BM_Inflate can then hand these bytes straight to zlib.
    zlibData = test::compress(2, literal);
    const Bytes compressed = test::packet(8, Bytes{2} + zlibData, test::Header::kNewPartial);
    armouredZlib = test::armor(
        test::pkesk(secret.keyID, rsa, session) +
        test::seipd(session, compressed, test::Mdc::kCorrect, test::Header::kNewPartial));
  }
};

// Built on the first call. Benchmarks call it ahead of their timed loops, which keeps key setup,
// encryption and compression out of the figures.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// The static buffer spares the timed loops an allocation per pass, but all callers share it, so
// benchmarks that drain through here must stay single-threaded.
size_t drainCounting(io::InputStream& in) {
  static std::vector<uint8_t> buffer(kReadSize);
  size_t total = 0;
  for (size_t n; (n = in.read(buffer.data(), buffer.size())) > 0;) {
    total += n;
  }
  return total;
}

// A packet body as an owned stream for EncryptedDataPacket.
class BodyStream final : public io::InputStream {
 public:
  explicit BodyStream(std::shared_ptr<openpgp::PacketBodyInputStream> body)
      : m_body(std::move(body)) {}
  size_t read(uint8_t* buffer, size_t length) override { return m_body->read(buffer, length); }

 private:
  std::shared_ptr<openpgp::PacketBodyInputStream> m_body;
};

void readFullyOrFail(io::InputStream& in, uint8_t* out, size_t n) {
  if (io::readFully(in, out, n) != n) {
    throw std::runtime_error("short");
  }
}

// Parses a version 3 RSA session-key packet body.
std::unique_ptr<openpgp::PGPPublicKeyEncryptedData> readEntry(
    io::InputStream& body, std::shared_ptr<openpgp::EncryptedDataPacket> data) {
  // Ten octets: the version, eight of key ID, and the algorithm at index 9. Only the algorithm is
  // kept, as the caller already holds the matching private key.
  uint8_t head[10];
  readFullyOrFail(body, head, 10);
  uint8_t bits[2];
  readFullyOrFail(body, bits, 2);
  // The prefix is a big-endian bit count, rounded up to whole bytes: 07 FF is 2047 bits, and (2047
  // + 7) / 8 gives 256 bytes.
  Bytes mpi((static_cast<size_t>(bits[0] << 8 | bits[1]) + 7) / 8);
  readFullyOrFail(body, mpi.data(), mpi.size());
  auto entry = std::make_unique<openpgp::PGPPublicKeyEncryptedData>(std::move(data));
  entry->algorithm = head[9];
  entry->encryptedSessionKey = {mpi};
  return entry;
}

// The whole way: armour, packets, session key, CFB with MDC, (inflate,) literal data.
size_t decryptAndUnpack(const std::string& armoured) {
  // Each stream layer draws on the one declared before it, so these locals have to live until the
  // literal data is drained.
  io::ByteArrayInputStream raw(reinterpret_cast<const uint8_t*>(armoured.data()), armoured.size());
  openpgp::ArmoredInputStream armour(raw);
  openpgp::PacketInputStream packets(armour);
  auto sessionPacket = packets.readPacket();
  Bytes sessionBody;
  // Packets follow one another in a single forward stream, so this small body is read out in full
  // before the next packet is requested. The large data packet is streamed instead.
  io::readAll(*sessionPacket, sessionBody);
  io::ByteArrayInputStream sessionIn(sessionBody);
  auto data = std::make_shared<openpgp::EncryptedDataPacket>();
  auto dataBody = packets.readPacket();
  data->tag = dataBody->tag();
  data->body = std::make_unique<BodyStream>(dataBody);
  auto entry = readEntry(sessionIn, data);
  auto decrypted = entry->getDataStream(openpgp::BcPublicKeyDataDecryptorFactory(*fixture().key));

  openpgp::PacketInputStream inner(*decrypted);
  auto first = inner.readPacket();
  // Declared outside the branch because a literal packet found inside compressed data is read
  // through both; as branch locals they would be gone before the drain.
  std::unique_ptr<openpgp::PacketInputStream> innermost;
  std::unique_ptr<openpgp::InflaterInputStream> inflater;
  std::shared_ptr<openpgp::PacketBodyInputStream> literal = first;
  if (first->tag() == 8) {
    uint8_t algorithm;
    // Consumes the algorithm octet so that inflation starts at the zlib header. Its value is not
    // consulted, since the fixture compresses with ZLIB alone.
    readFullyOrFail(*first, &algorithm, 1);
    inflater = std::make_unique<openpgp::InflaterInputStream>(
        first, openpgp::InflaterInputStream::Format::kZlib);
    innermost = std::make_unique<openpgp::PacketInputStream>(*inflater);
    literal = innermost->readPacket();
  }
  uint8_t header[2];
  readFullyOrFail(*literal, header, 2);
  uint8_t skip[255 + 4];
  // The header gave the format octet and the name length; the name and four date octets follow. A
  // name of 8 bytes means skipping 12, and the longest, 255, fills the 259-byte array.
  readFullyOrFail(*literal, skip, header[1] + 4u);
  const size_t total = drainCounting(*literal);
  // Comes after the drain, when the literal data has been read to its end, and its cost counts
  // towards the pipeline figure.
  decrypted->finish();
  return total;
}

void BM_Pipeline(benchmark::State& state, bool zlib) {
  const std::string& message = zlib ? fixture().armouredZlib : fixture().armouredPlain;
  for (auto _ : state) {
    const size_t n = decryptAndUnpack(message);
    // Comparing the length alone catches truncation without adding a 32 MB comparison to the
    // timing.
    if (n != kPayload) {
      state.SkipWithError("wrong plaintext length");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload));
}
BENCHMARK_CAPTURE(BM_Pipeline, uncompressed, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipeline, zlib, true)->Unit(benchmark::kMillisecond);

// Stage: armour decoding (ours, table driven) of the uncompressed message.
void BM_Base64(benchmark::State& state) {
  const std::string& message = fixture().armouredPlain;
  size_t decoded = 0;
  for (auto _ : state) {
    io::ByteArrayInputStream raw(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    openpgp::ArmoredInputStream armour(raw);
    decoded = drainCounting(armour);
  }
  // Every iteration decodes the same message, so the last count stands for all of them.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * decoded));
}
BENCHMARK(BM_Base64)->Unit(benchmark::kMillisecond);

// Stage: CFB decryption over AES, in the filter's read size.
void cfbStage(benchmark::State& state, uint8_t algorithm) {
  // A private copy, because decrypt works in place and the fixture is shared. Each iteration
  // transforms the previous one's output; the bytes become meaningless, but the amount of AES work
  // stays the same.
  Bytes data = fixture().plaintext;
  const Bytes key(openpgp::BlockCipher::keyLengthOf(algorithm), 0x5A);
  for (auto _ : state) {
    // A new cipher per iteration restarts the CFB state, so key setup is timed too, a tiny share
    // against 32 MB.
    openpgp::CfbCipher cfb(
        std::make_unique<openpgp::BlockCipher>(algorithm, key.data(), key.size()), nullptr);
    for (size_t pos = 0; pos < data.size(); pos += kReadSize) {
      cfb.decrypt(data.data() + pos, std::min(kReadSize, data.size() - pos));
    }
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload));
}
void BM_AesCfb(benchmark::State& state) {
  cfbStage(state, openpgp::kAes128);
}
void BM_Aes256Cfb(benchmark::State& state) {
  cfbStage(state, openpgp::kAes256);
}
BENCHMARK(BM_AesCfb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aes256Cfb)->Unit(benchmark::kMillisecond);

// Stage: SHA-1 (the modification detection code).
void BM_Sha1(benchmark::State& state) {
  const Bytes& data = fixture().plaintext;
  for (auto _ : state) {
    openpgp::Hash hash(openpgp::kSha1);
    for (size_t pos = 0; pos < data.size(); pos += kReadSize) {
      hash.update(data.data() + pos, std::min(kReadSize, data.size() - pos));
    }
    // The digest is consumed so that the optimiser cannot discard the hashing as unused.
    benchmark::DoNotOptimize(hash.final());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload));
}
BENCHMARK(BM_Sha1)->Unit(benchmark::kMillisecond);

// Stage: zlib inflation of the compressed literal packet.
void BM_Inflate(benchmark::State& state) {
  const Bytes& in = fixture().zlibData;
  std::vector<uint8_t> out(kReadSize);
  size_t produced = 0;
  for (auto _ : state) {
    // Zeroing sets zalloc, zfree and opaque to null, which selects zlib's default allocator, and
    // gives inflateInit a defined next_in and avail_in.
    z_stream z{};
    inflateInit(&z);
    // zlib declares next_in without const by default; inflate only reads through it.
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    produced = 0;
    int rc = Z_OK;
    // Z_STREAM_END ends the loop, as does any error code. The output buffer is reused each round
    // because only the byte count matters, and that is the buffer size less what inflate left
    // free.
    while (rc == Z_OK) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = inflate(&z, Z_NO_FLUSH);
      produced += out.size() - z.avail_out;
    }
    inflateEnd(&z);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * produced));
}
BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);

// Fixed cost: one PKCS#1 v1.5 decryption with a 2048-bit RSA key (with blinding).
void BM_RsaDecrypt(benchmark::State& state) {
  const auto& rsa = test::rsaKey(7, 2048);
  const Bytes session(19, 0x42);
  // Encryption and key construction happen before the loop, leaving only the private-key operation
  // to be timed.
  const auto values = test::rsaEncrypt(rsa, session);
  const auto key =
      openpgp::DecryptionKey::rsa(rsa.n, rsa.e, openpgp::SecureBytes(rsa.d.begin(), rsa.d.end()),
                                  openpgp::SecureBytes(rsa.p.begin(), rsa.p.end()),
                                  openpgp::SecureBytes(rsa.q.begin(), rsa.q.end()),
                                  openpgp::SecureBytes(rsa.u.begin(), rsa.u.end()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(key->decryptPkcs1(values, "failed").size());
  }
}
BENCHMARK(BM_RsaDecrypt)->Unit(benchmark::kMillisecond);

// Fixed cost: starting and reaping a process that does nothing (a static one if it is there).
void BM_ProcessStart(benchmark::State& state) {
  const char* path = access("/bin/busybox", X_OK) == 0 ? "/bin/busybox" : "/bin/true";
  // BusyBox picks its applet from argv[0], so this name makes it act as true, matching the
  // fallback program. The array is writable because posix_spawn takes non-const char pointers.
  char arg0[] = "true";
  char* argv[] = {arg0, nullptr};
  char* envp[] = {nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, path, nullptr, nullptr, argv, envp) != 0) {
      state.SkipWithError("posix_spawn");
      break;
    }
    int status;
    // Waiting inside the loop includes the child's exit in the figure and keeps zombies from
    // piling up over the iterations.
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_ProcessStart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
