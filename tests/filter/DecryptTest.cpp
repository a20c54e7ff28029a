// The whole road of decrypt over packet shapes and keys that no tool here writes: the packets are
// built and encrypted under a known session key, and the result is checked on the bytes written.
#include <gtest/gtest.h>

#include <functional>

#include "filter/Decryptor.h"
#include "io/Exception.h"
#include "openpgp/Crypto.h"
#include "support/Bytes.h"
#include "support/Home.h"
#include "support/packets/PacketBuilder.h"

namespace ornavel::pgp {
namespace {

using test::Bytes;
using test::operator+;

// Secret keys stored without passphrase protection: an RSA key in version 4 form, another in
// version 3 form, and an ElGamal key.
struct Keys {
  openpgp::PGPSecretKey rsa = test::rsaSecretKey(test::rsaKey(1), 4, test::Protection::none());
  openpgp::PGPSecretKey rsaV3 = test::rsaSecretKey(test::rsaKey(2), 3, test::Protection::none());
  // The last argument sets public-key algorithm 20; the elGamalAlgorithm20 case passes the same
  // number when it encrypts.
  openpgp::PGPSecretKey elGamal20 =
      test::elGamalSecretKey(test::elGamalKey(1), test::Protection::none(), 20);

  // The RSA key with the ElGamal subkey, then the version 3 key.
  std::string ring() const {
    Bytes bytes = test::secretKeyPacket(rsa) + test::userID("rsa") +
                  test::secretKeyPacket(elGamal20) + test::secretKeyPacket(rsaV3) +
                  test::userID("rsa v3");
    return std::string(bytes.begin(), bytes.end());
  }
};

// Built on first use and then shared, so the key IDs put into the mails match those in the ring
// that run() writes.
const Keys& keys() {
  static const Keys k;
  return k;
}

// decrypt returned true, returned false, or threw an io::Exception, in that order.
enum class Outcome { kDecrypted, kDeclined, kFailed };

struct Result {
  Outcome outcome;
  std::string out;
  std::string failure;
};

// Each call gets its own home, key ring and decryptor, so cases cannot affect one another. An
// exception outside io::Exception is not caught and fails the test.
Result run(const std::string& mail) {
  test::Home home;
  home.writeKeyRing(keys().ring());
  Decryptor decryptor;
  io::ByteArrayInputStream in(reinterpret_cast<const uint8_t*>(mail.data()), mail.size());
  io::ByteArrayOutputStream out;
  try {
    bool decrypted = decryptor.decrypt(in, out);
    return {decrypted ? Outcome::kDecrypted : Outcome::kDeclined,
            std::string(test::view(out.bytes())), ""};
  } catch (const io::Exception& failure) {
    // The bytes written before the failure are kept, so that a test can check there were none.
    return {Outcome::kFailed, std::string(test::view(out.bytes())), failure.description()};
  }
}

// A PGP/MIME mail whose encrypted data (tag 18, correct code) holds `inner`, to the RSA key.
std::string mailTo(const Bytes& inner) {
  // Both packets need this one session: the first carries its key encrypted to the RSA key, the
  // second holds the data encrypted under it.
  auto session = test::SessionKey::make(openpgp::kAes128);
  return test::pgpMime(test::armor(test::pkesk(keys().rsa.getKeyID(), test::rsaKey(1), session) +
                                   test::seipd(session, inner)));
}

// Takes what follows the first empty CRLF line: kEntity gives "hello\r\n". A text without such a
// line gives an empty string, the same as an empty body.
std::string body(const std::string& out) {
  size_t end = out.find("\r\n\r\n");
  return end == std::string::npos ? "" : out.substr(end + 4);
}

const Bytes kEntity = test::toBytes("Content-Type: text/plain\r\n\r\nhello\r\n");
// Has no header, so joined after kEntity it only lengthens the body.
const Bytes kOther = test::toBytes("more\r\n");

// A version 4 signature body of `length` octets (padded in the hashed area) with hash `hash`.
Bytes signatureBody(uint8_t hash, size_t length = 80) {
  // Version 4, signature type 0x00, public-key algorithm 1, then the hash number that the Signed
  // cases vary.
  Bytes fixed = {4, 0x00, 1, hash};
  Bytes mpi = test::mpi(Bytes(32, 0x5a));
  // version..hash (4), hashed area length (2), unhashed length (2), left 16 bits (2), MPI.
  size_t padding = length - 4 - 2 - 2 - 2 - mpi.size();
  // For length 80 and a 34-octet MPI, padding is 80 - 10 - 34 = 36: a length octet of 35, the type
  // octet and 34 octets of 0x42. The length must leave room for at least the first two, as the
  // subtraction is unsigned.
  Bytes hashed;
  // One experimental subpacket (type 101) fills the hashed area.
  size_t subLength = padding - 1;  // the length octet; 1 + type + data = padding
  // One octet can state a subpacket length only below 192, which bounds the length a caller may
  // ask for.
  hashed.push_back(static_cast<uint8_t>(subLength));
  hashed.push_back(101);
  hashed.resize(padding, 0x42);
  Bytes out = fixed;
  out.push_back(static_cast<uint8_t>(hashed.size() >> 8));
  out.push_back(static_cast<uint8_t>(hashed.size()));
  out.insert(out.end(), hashed.begin(), hashed.end());
  // Two zero octets: the unhashed area is empty.
  out.push_back(0);
  out.push_back(0);
  // These two octets and the MPI are made up and match no digest. The tests look at the hash
  // number, the size and the framing, and expect decryption to succeed all the same.
  out.push_back(0xab);
  out.push_back(0xcd);
  out.insert(out.end(), mpi.begin(), mpi.end());
  return out;
}

Bytes sig(uint8_t hash) {
  return test::signature(signatureBody(hash));
}

// One mail and what decrypt must do with it. The mail is a function, so keys and encryption are
// needed only when the case runs, not when the list is set up.
struct ShapeCase {
  // Also becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::function<std::string()> mail;
  Outcome outcome;
  std::string body;  // the written body, for decrypted unsigned results
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// object.
void PrintTo(const ShapeCase& c, std::ostream* out) {
  *out << c.name;
}

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, Outcome) {
  const ShapeCase& c = GetParam();
  Result result = run(c.mail());
  // A scoped enum has no stream output; as an int, a mismatch prints as a readable number.
  EXPECT_EQ(static_cast<int>(result.outcome), static_cast<int>(c.outcome)) << result.failure;
  if (c.outcome == Outcome::kDecrypted) {
    EXPECT_BYTES(c.body, body(result.out));
  } else {
    // Declined and failed mails must leave the output untouched. This matters most for
    // wrongCodeFails, where the fault shows only at the end of data that otherwise decrypts.
    EXPECT_EQ(result.out, "");
  }
}

const auto kAes = openpgp::kAes128;

// Covers literal and compressed nesting, the integrity code, tag 9 under different ciphers, and
// the key kinds. Neighbouring cases often differ in one packet, which shows what decides between
// decrypting, declining and failing.
INSTANTIATE_TEST_SUITE_P(
    Decrypt, Shapes,
    ::testing::Values(
        ShapeCase{"literal", [] { return mailTo(test::literal(kEntity)); }, Outcome::kDecrypted,
                  "hello\r\n"},
        ShapeCase{"twoLiteralsJoined",
                  [] { return mailTo(test::literal(kEntity) + test::literal(kOther)); },
                  Outcome::kDecrypted, "hello\r\nmore\r\n"},
        ShapeCase{
            "compressedTwiceDeclines",
            [] { return mailTo(test::compressed(2, test::compressed(1, test::literal(kEntity)))); },
            Outcome::kDeclined, ""},
        ShapeCase{"emptyCompressedDeclines", [] { return mailTo(test::compressed(2, {})); },
                  Outcome::kDeclined, ""},
        ShapeCase{
            "markerInsideDeclines",
            [] { return mailTo(test::compressed(2, test::literal(kEntity) + test::marker())); },
            Outcome::kDeclined, ""},
        ShapeCase{"compressionAlgorithm4Fails",
                  [] { return mailTo(test::compressed(4, test::literal(kEntity))); },
                  Outcome::kFailed, ""},
        ShapeCase{"compressedAfterOnePassIsOpened",
                  [] {
                    // Differs from compressedTwiceDeclines by the one-pass packet between the two
                    // compressed layers: with it, the inner layer is opened. No signature follows,
                    // and the result is still a plain decrypted body.
                    return mailTo(
                        test::compressed(2, test::onePassSignature(0, 8, 1, 1) +
                                                test::compressed(1, test::literal(kEntity))));
                  },
                  Outcome::kDecrypted, "hello\r\n"},
        ShapeCase{"signaturesAfterCompressedAreNeverRead",
                  [] { return mailTo(test::compressed(2, test::literal(kEntity)) + sig(8)); },
                  Outcome::kDecrypted, "hello\r\n"},
        ShapeCase{"emptyDecryptedData", [] { return mailTo({}); }, Outcome::kDecrypted, ""},
        ShapeCase{"tag9UnderCast5",
                  [] {
                    // Tag 9 data carries no integrity code. It is accepted here under CAST5 and
                    // below under DES, both ciphers with 64-bit blocks.
                    auto session = test::SessionKey::make(openpgp::kCast5);
                    return test::pgpMime(
                        test::armor(test::pkesk(keys().rsa.getKeyID(), test::rsaKey(1), session) +
                                    test::sed(session, test::literal(kEntity))));
                  },
                  Outcome::kDecrypted, "hello\r\n"},
        ShapeCase{"tag9UnderDes",
                  [] {
                    auto session = test::SessionKey::make(openpgp::kDes);
                    return test::pgpMime(
                        test::armor(test::pkesk(keys().rsa.getKeyID(), test::rsaKey(1), session) +
                                    test::sed(session, test::literal(kEntity))));
                  },
                  Outcome::kDecrypted, "hello\r\n"},
        ShapeCase{"tag9UnderAesFails",
                  [] {
                    // The same packets as the two cases before, but under AES, with its 128-bit
                    // block: this must fail, not decline.
                    auto session = test::SessionKey::make(kAes);
                    return test::pgpMime(
                        test::armor(test::pkesk(keys().rsa.getKeyID(), test::rsaKey(1), session) +
                                    test::sed(session, test::literal(kEntity))));
                  },
                  Outcome::kFailed, ""},
        ShapeCase{"wrongCodeFails",
                  [] {
                    // The session key and the literal are good; only the code at the end is wrong,
                    // so the integrity check alone causes the failure.
                    auto session = test::SessionKey::make(kAes);
                    return test::pgpMime(test::armor(
                        test::pkesk(keys().rsa.getKeyID(), test::rsaKey(1), session) +
                        test::seipd(session, test::literal(kEntity), test::Mdc::kWrong)));
                  },
                  Outcome::kFailed, ""},
        ShapeCase{"missingCodeFails",
                  [] {
                    auto session = test::SessionKey::make(kAes);
                    return test::pgpMime(test::armor(
                        test::pkesk(keys().rsa.getKeyID(), test::rsaKey(1), session) +
                        test::seipd(session, test::literal(kEntity), test::Mdc::kMissing)));
                  },
                  Outcome::kFailed, ""},
        ShapeCase{"versionThreeKey",
                  [] {
                    // A version 3 key ID comes from the RSA modulus and not from a fingerprint, so
                    // this case also tests that the key is found by such an ID.
                    auto session = test::SessionKey::make(kAes);
                    return test::pgpMime(
                        test::armor(test::pkesk(keys().rsaV3.getKeyID(), test::rsaKey(2), session) +
                                    test::seipd(session, test::literal(kEntity))));
                  },
                  Outcome::kDecrypted, "hello\r\n"},
        ShapeCase{"elGamalAlgorithm20",
                  [] {
                    // The 20 must agree with the algorithm of the stored key; without the argument
                    // the packet would not state it.
                    auto session = test::SessionKey::make(kAes);
                    return test::pgpMime(test::armor(
                        test::pkesk(keys().elGamal20.getKeyID(), test::elGamalKey(1), session, 20) +
                        test::seipd(session, test::literal(kEntity))));
                  },
                  Outcome::kDecrypted, "hello\r\n"},
        ShapeCase{"nestingPastTheLimitFails",
                  [] {
                    // Each round adds a compressed packet of algorithm 0, which stores its content
                    // as it is, giving 40 levels. The one-pass packet in each is needed because a
                    // compressed packet directly inside another declines, and the depth would
                    // never be reached.
                    Bytes inner = test::literal(kEntity);
                    for (int i = 0; i < 40; ++i) {
                      inner = test::compressed(0, test::onePassSignature(0, 8, 1, 1) + inner);
                    }
                    return mailTo(inner);
                  },
                  Outcome::kFailed, ""}),
    [](const ::testing::TestParamInfo<ShapeCase>& param) { return std::string(param.param.name); });

// ---- Signed results

struct SignedCase {
  // Used for the test's name, like the one in ShapeCase.
  const char* name;
  // Built when the list is set up, unlike ShapeCase::mail. It holds bare packets and needs no
  // keys; mailTo() encrypts it inside the test.
  Bytes inner;
  std::optional<std::string> micalg;  // none: declined
};

void PrintTo(const SignedCase& c, std::ostream* out) {
  *out << c.name;
}

class Signed : public ::testing::TestWithParam<SignedCase> {};

// A signed result must be a multipart/signed mail whose micalg names the hash of its signatures;
// without an expected micalg, decrypt must decline and write nothing.
TEST_P(Signed, MicalgOrDecline) {
  const SignedCase& c = GetParam();
  Result result = run(mailTo(c.inner));
  if (!c.micalg) {
    EXPECT_EQ(static_cast<int>(result.outcome), static_cast<int>(Outcome::kDeclined))
        << result.failure;
    EXPECT_EQ(result.out, "");
    return;
  }
  ASSERT_EQ(static_cast<int>(result.outcome), static_cast<int>(Outcome::kDecrypted))
      << result.failure;
  // The boundary is compared only up to its fixed beginning; the rest is left open.
  EXPECT_NE(result.out.find("Content-Type: multipart/signed; protocol=\"application/"
                            "pgp-signature\"; micalg=\"pgp-" +
                            *c.micalg + "\"; \r\n\tboundary=\"----=_Part_"),
            std::string::npos)
      << test::escape(result.out);
}

Bytes onePass(uint8_t hash) {
  return test::onePassSignature(0, hash, 1, 1);
}

// Hash numbers 2, 6, 8, 10 and 11 have a micalg name; 0, 4 and 12 have none and decline.
// Signatures before and after the data count together: two with hash 8 give sha256, while 8 with 2
// has no single name and declines.
INSTANTIATE_TEST_SUITE_P(
    Decrypt, Signed,
    ::testing::Values(SignedCase{"sha1", onePass(2) + test::literal(kEntity) + sig(2), "sha1"},
                      SignedCase{"tiger192", test::literal(kEntity) + sig(6), "tiger192"},
                      SignedCase{"sha224", test::literal(kEntity) + sig(11), "sha224"},
                      SignedCase{"twoSha256InTwoLists", sig(8) + test::literal(kEntity) + sig(8),
                                 "sha256"},
                      SignedCase{"signatureListBeforeCompressedData",
                                 sig(10) + test::compressed(2, test::literal(kEntity)), "sha512"},
                      SignedCase{"hash4Declines", test::literal(kEntity) + sig(4), std::nullopt},
                      SignedCase{"hash0Declines", test::literal(kEntity) + sig(0), std::nullopt},
                      SignedCase{"hash12Declines", test::literal(kEntity) + sig(12), std::nullopt},
                      SignedCase{"differingHashesDecline", test::literal(kEntity) + sig(8) + sig(2),
                                 std::nullopt}),
    [](const ::testing::TestParamInfo<SignedCase>& param) {
      return std::string(param.param.name);
    });

// The armoured block of a signed result.
std::string armourBlock(const std::string& out) {
  // Searches the whole mail, since the block sits inside the second part of the multipart. EXPECT
  // is used because ASSERT cannot return from a function with a result.
  size_t begin = out.find("-----BEGIN PGP SIGNATURE-----\n");
  size_t end = out.find("-----END PGP SIGNATURE-----\n");
  EXPECT_NE(begin, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  // 28 is the length of the END line with its LF, so the block ends in a line end, as lines()
  // requires.
  return out.substr(begin, end + 28 - begin);
}

// Splits at LF and drops it. The block must end in LF; that last one adds no empty line.
std::vector<std::string> lines(const std::string& block) {
  std::vector<std::string> out;
  for (size_t at = 0; at < block.size();) {
    size_t lf = block.find('\n', at);
    out.push_back(block.substr(at, lf - at));
    at = lf + 1;
  }
  return out;
}

TEST(Decrypt, SignaturePacketsOf96OctetsFillTheLastLine) {
  // An old-format header of two octets and a 94-octet body: 96 octets, two full lines.
  Result result = run(mailTo(test::literal(kEntity) + test::signature(signatureBody(8, 94))));
  ASSERT_EQ(static_cast<int>(result.outcome), static_cast<int>(Outcome::kDecrypted));
  auto block = lines(armourBlock(result.out));
  // BEGIN, the empty line, two data lines, the checksum and END. 96 octets become 128 characters,
  // exactly 2 * 64, so no empty or short data line may follow.
  ASSERT_EQ(block.size(), 6u);
  EXPECT_EQ(block[1], "");
  EXPECT_EQ(block[2].size(), 64u);
  EXPECT_EQ(block[3].size(), 64u);
  // "=" and four characters for the three checksum octets.
  EXPECT_EQ(block[4].size(), 5u);
  EXPECT_EQ(block[4][0], '=');
}

TEST(Decrypt, SignaturePacketsOf97OctetsAddAShortLine) {
  Result result = run(mailTo(test::literal(kEntity) + test::signature(signatureBody(8, 95))));
  ASSERT_EQ(static_cast<int>(result.outcome), static_cast<int>(Outcome::kDecrypted));
  auto block = lines(armourBlock(result.out));
  ASSERT_EQ(block.size(), 7u);
  // The 97th octet is left over after two full lines: one octet takes two characters and two pads.
  EXPECT_EQ(block[4].size(), 4u);
  EXPECT_EQ(block[4].substr(2), "==");
  EXPECT_EQ(block[5][0], '=');
}

TEST(Decrypt, SignatureWithNewFormatHeaderIsWrittenInOldFormat) {
  // The same body goes out under both headers. The start "iFAE" checked below encodes 0x88, 0x50
  // and the body's first octet, version 4.
  Bytes body = signatureBody(8);
  Result fromNew =
      run(mailTo(test::literal(kEntity) + test::packet(2, body, test::Header::kNewFiveOctet)));
  Result fromOld = run(mailTo(test::literal(kEntity) + test::packet(2, body, test::Header::kOld)));
  ASSERT_EQ(static_cast<int>(fromNew.outcome), static_cast<int>(Outcome::kDecrypted));
  // 0x88 0x50: old format, tag 2, one length octet of 80.
  EXPECT_EQ(lines(armourBlock(fromNew.out))[2].substr(0, 4), "iFAE");
  // Equal blocks, checksum included, show that nothing of the incoming header form survives.
  EXPECT_EQ(armourBlock(fromNew.out), armourBlock(fromOld.out));
}

TEST(Decrypt, SignedEntityIsWrittenAsParsed) {
  // LF line ends throughout: the headers must come out with CRLF, while the body keeps its LF.
  const Bytes entity =
      test::toBytes("Subject: inner\nContent-Type: text/plain\n\nbody with LF\nline\n");
  Result result = run(mailTo(test::literal(entity) + sig(8)));
  ASSERT_EQ(static_cast<int>(result.outcome), static_cast<int>(Outcome::kDecrypted));
  // After the body's own LF, the CRLF belongs to the delimiter. The delimiter is "--" followed by
  // a boundary that itself starts with four dashes, hence six.
  EXPECT_NE(result.out.find("\r\nSubject: inner\r\nContent-Type: text/plain\r\n\r\n"
                            "body with LF\nline\n\r\n------=_Part_"),
            std::string::npos)
      << test::escape(result.out);
}

}  // namespace
}  // namespace ornavel::pgp
