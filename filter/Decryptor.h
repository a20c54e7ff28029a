#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activation/DataSource.h"
#include "activation/MailcapCommandMap.h"
#include "io/ByteArrayInputStream.h"
#include "io/InputStream.h"
#include "io/OutputStream.h"
#include "mime/ContentType.h"
#include "mime/MimeBodyPart.h"
#include "mime/MimeMessage.h"
#include "openpgp/PGPSecretKeyRingCollection.h"

namespace ornavel::pgp {

namespace openpgp {
class ArmoredInputStream;
class DecryptedDataStream;
class PGPEncryptedDataList;
class PGPObjectFactory;
class PGPSignature;
}  // namespace openpgp

// The filter: loads the user's secret key ring, then turns one PGP/MIME encrypted message into
// a readable one (or a multipart/signed one when the plaintext carried signatures).
class Decryptor final {
 public:
  // The process's entry point. Arguments are ignored. Returns the exit status.
  static int main(int argc, char** argv);
  // main with its streams given, so that tests can run the whole program as a function.
  static int main(io::InputStream& in, io::OutputStream& out, io::OutputStream& err);

  // Loads $HOME/.gnupg/secring.gpg.
  Decryptor();
  // Loads the key ring at `path`.
  explicit Decryptor(const std::string& path);

  // The message class of the filter: saving changes never replaces the Message-ID.
  class MyMimeMessage final : public mime::MimeMessage {
   public:
    explicit MyMimeMessage(io::InputStream& in) : mime::MimeMessage(in) {}
    void updateMessageID() override {}
  };

  // An in-memory data source: every getInputStream is a new stream over the whole array.
  class ByteArrayDataSource final : public activation::DataSource {
   public:
    ByteArrayDataSource(io::SharedBuffer array, std::string contentType)
        : m_array(std::move(array)), m_contentType(std::move(contentType)) {}
    std::unique_ptr<io::InputStream> getInputStream() const override;
    std::unique_ptr<io::OutputStream> getOutputStream() override;
    std::string getContentType() const override { return m_contentType; }
    std::string getName() const override { return ""; }

   private:
    io::SharedBuffer m_array;
    std::string m_contentType;
  };

  // Gives every multipart type the multipart content handler; other types as the base does.
  class MyCommandMap final : public activation::MailcapCommandMap {
   public:
    using activation::MailcapCommandMap::createDataContentHandler;
    std::unique_ptr<activation::DataContentHandler> createDataContentHandler(
        const std::optional<std::string>& type) override;
  };

  // Runs the filter on one message. True: the rebuilt message was written to `output`.
  // False: declined, nothing written. A failure is an exception.
  bool decrypt(io::InputStream& input, io::OutputStream& output) const;

  const openpgp::PGPSecretKeyRingCollection& keyRings() const { return *skrc; }

 private:
  struct Run;

  // The stages of decrypt, in order; each returns false to decline.
  bool recognise(io::InputStream& input, Run& run) const;
  bool chooseKey(Run& run) const;
  bool unpack(Run& run) const;
  void rebuildBody(Run& run) const;
  bool buildSignedResult(Run& run) const;
  void writeResult(Run& run, io::OutputStream& output) const;

  // Copies `in` to `out` through one 65,536-byte buffer, allocated on the first call.
  static std::unique_ptr<uint8_t[]> copy(io::InputStream& in, io::OutputStream& out,
                                         std::unique_ptr<uint8_t[]> buffer);

  static std::string keyRingPath();
  static bool initialiseClass();

  std::unique_ptr<openpgp::PGPSecretKeyRingCollection> skrc;

  static const bool WORKAROUND;
  static const mime::ContentType multipart;
  static const mime::ContentType multipart_encrypted;
  static const mime::ContentType application_pgpencrypted;
  static const mime::ContentType application_octetstream;
  static const bool kClassInitialised;

  friend class MyCommandMap;
  friend struct DecryptorTestAccess;
};

}  // namespace ornavel::pgp
