/*
 * Wraps the decrypted entity and its signatures as multipart/signed and makes that the message's
 * content. It needs the entity from rebuildBody and at least one signature, because the first
 * one's hash supplies the micalg parameter. A false return comes before anything in the run or its
 * message has changed.
 */
#include <sys/random.h>

#include <cerrno>

#include "activation/DataHandler.h"
#include "filter/Decryptor.h"
#include "filter/Run.h"
#include "io/Exception.h"
#include "io/FileStreams.h"
#include "mime/MimeMultipart.h"
#include "openpgp/ArmoredOutputStream.h"
#include "openpgp/PGPSignature.h"

namespace ornavel::pgp {

namespace {

// RFC 3156 section 5: "pgp-" and the hash's name, by OpenPGP hash id 1 to 11 (RFC 4880 9.4;
// 5 to 7 as RFC 2440 assigns them). Id 4 is reserved and has none.
constexpr const char* kMicalgNames[] = {
    "md5",         "sha1",   "ripemd160", nullptr,  "md2",    "tiger192",
    "haval-5-160", "sha256", "sha384",    "sha512", "sha224",
};

const char* micalgName(int hashAlgorithm) {
  const auto index = static_cast<unsigned>(hashAlgorithm - 1);
  // One test covers both ends: id 0 gives -1, which as unsigned is far beyond the table, and id 12
  // gives 11, just past it. Id 8 gives index 7, "sha256".
  if (index >= sizeof kMicalgNames / sizeof kMicalgNames[0]) return nullptr;
  return kMicalgNames[index];
}

constexpr std::string_view kSubtypePrefix =
    "signed; protocol=\"application/pgp-signature\"; micalg=\"pgp-";
constexpr const char* kSignatureType = "application/pgp-signature";

// The boundary must be unpredictable, so that no sender can plant it inside the signed entity.
void systemRandom(uint8_t* out, size_t length) {
  // getrandom may be interrupted or deliver fewer bytes than asked, so the loop goes on with
  // whatever is still unfilled.
  while (length != 0) {
    const ssize_t n = getrandom(out, length, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw io::IOException(io::systemError("getrandom", errno));
    }
    out += n;
    length -= static_cast<size_t>(n);
  }
}

}  // namespace

bool Decryptor::buildSignedResult(Run& run) const {
  const int hash = run.signatures.front()->getHashAlgorithm();
  const char* name = micalgName(hash);
  if (name == nullptr) return false;
  // A single micalg value has to hold for all signatures, so mixed hashes are declined: SHA-256
  // followed by SHA-512 returns false.
  for (const auto& signature : run.signatures) {
    if (signature->getHashAlgorithm() != hash) return false;
  }

  std::string subtype(kSubtypePrefix);
  subtype += name;
  subtype += '"';
  auto signedContent = std::make_shared<mime::MimeMultipart>(subtype, systemRandom);
  // The order is fixed by multipart/signed: the signed entity first, its signature second.
  signedContent->addBodyPart(run.entity);

  io::ByteArrayOutputStream armourBuffer;
  {
    openpgp::ArmoredOutputStream armour(armourBuffer);
    for (const auto& signature : run.signatures) signature->encode(armour);
    // Closed before the buffer is taken below, so that what the armour writes at its end is
    // included.
    armour.close();
  }

  auto signaturePart = std::make_shared<mime::MimeBodyPart>();
  signaturePart->setDataHandler(
      std::make_shared<activation::DataHandler>(std::make_shared<ByteArrayDataSource>(
          io::shareBytes(armourBuffer.take()), kSignatureType)));
  signedContent->addBodyPart(signaturePart);

  run.message->setDataHandler(
      std::make_shared<activation::DataHandler>(signedContent, signedContent->getContentType()));
  return true;
}

}  // namespace ornavel::pgp
