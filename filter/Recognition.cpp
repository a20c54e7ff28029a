#include "filter/Decryptor.h"
#include "filter/Run.h"
#include "mime/InternetHeaders.h"
#include "mime/MimeMultipart.h"
#include "mime/MimePartDataSource.h"

namespace ornavel::pgp {

// RFC 3156 section 4: multipart/encrypted, protocol application/pgp-encrypted, a control part
// saying "Version: 1" and an application/octet-stream part holding the armoured data. Each test
// reads only what it needs, so the first one that fails decides.
bool Decryptor::recognise(io::InputStream& input, Run& run) const {
  run.message = std::make_shared<MyMimeMessage>(input);

  const mime::ContentType type(run.message->getContentType());
  if (!multipart_encrypted.match(type)) return false;
  if (!application_pgpencrypted.match(type.getParameter("protocol"))) return false;

  auto parts = std::make_shared<mime::MimeMultipart>(
      std::make_shared<mime::MimePartDataSource>(run.message));
  if (parts->getCount() != 2) return false;

  auto control = parts->getBodyPart(0);
  if (!application_pgpencrypted.match(control->getContentType())) return false;
  {
    auto content = control->getDataHandler()->getInputStream();
    const mime::InternetHeaders controlHeaders(*content);
    const auto version = controlHeaders.getHeader("version", " ");
    if (!version || *version != "1") return false;
  }

  auto encrypted = parts->getBodyPart(1);
  if (!application_octetstream.match(encrypted->getContentType())) return false;
  run.encryptedContent = encrypted->getDataHandler()->getInputStream();
  run.armour = std::make_unique<openpgp::ArmoredInputStream>(*run.encryptedContent);
  run.objects = std::make_unique<openpgp::PGPObjectFactory>(*run.armour);

  // The list may come second, after one object of any kind (a marker, say).
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto object = run.objects->nextObject();
    if (auto* list = dynamic_cast<openpgp::PGPEncryptedDataList*>(object.get())) {
      object.release();
      run.list.reset(list);
      return true;
    }
  }
  return false;
}

}  // namespace ornavel::pgp
