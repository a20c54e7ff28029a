// MIME parsing over arbitrary bytes: the message and its media type, multipart splitting, part
// contents through their transfer decoders and a header block read from them (as the control
// part is read); then the bytes as a decrypted entity that becomes the message's content, saved
// and written, as the filter rebuilds a message.

#include "activation/CommandMap.h"
#include "activation/DataHandler.h"
#include "activation/MailcapCommandMap.h"
#include "fuzz/FuzzSupport.h"
#include "io/ByteArrayInputStream.h"
#include "io/Exception.h"
#include "mime/ContentType.h"
#include "mime/InternetHeaders.h"
#include "mime/MimeBodyPart.h"
#include "mime/MimeMessage.h"
#include "mime/MimeMultipart.h"
#include "mime/MimePartDataSource.h"
#include "mime/multipart_mixed.h"

using namespace ornavel::pgp;

namespace {

// Every multipart type to the multipart handler, as the filter's registry does.
class MultipartCommandMap final : public activation::MailcapCommandMap {
 public:
  std::unique_ptr<activation::DataContentHandler> createDataContentHandler(
      const std::optional<std::string>& type) override {
    static const mime::ContentType kMultipart("multipart", "*");
    if (kMultipart.match(type)) return std::make_unique<mime::multipart_mixed>();
    return nullptr;
  }
};

void parse(const io::SharedBuffer& bytes) {
  io::ByteArrayInputStream in(bytes->data(), bytes->size());
  auto message = std::make_shared<mime::MimeMessage>(in);
  const mime::ContentType type(message->getContentType());
  (void)type.toString();
  if (!mime::ContentType("multipart", "*").match(type)) return;
  mime::MimeMultipart parts(std::make_shared<mime::MimePartDataSource>(message));
  const size_t count = parts.getCount();
  size_t budget = 4 * bytes->size() + 4096;  // no transfer decoding expands its input
  for (size_t i = 0; i < count; ++i) {
    auto part = parts.getBodyPart(i);
    (void)type.match(part->getContentType());
    try {
      auto content = part->getDataHandler()->getInputStream();
      const mime::InternetHeaders headers(*content);
      (void)headers.getHeader("version", " ");
      if (!fuzz::readBounded(*content, budget)) __builtin_trap();
    } catch (const io::Exception&) {
    }
  }
}

void rebuild(const io::SharedBuffer& bytes) {
  io::ByteArrayInputStream in(bytes->data(), bytes->size());
  auto message = std::make_shared<mime::MimeMessage>(in);
  message->removeHeader("Content-Type");
  message->removeHeader("Content-Transfer-Encoding");
  auto entity = std::make_shared<mime::MimeBodyPart>(io::ByteRange(bytes));
  message->setDataHandler(std::make_shared<activation::DataHandler>(
      std::make_shared<mime::MimePartDataSource>(entity)));
  message->saveChanges();
  fuzz::NullOutputStream out;
  message->writeTo(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = [] {
    activation::CommandMap::setDefaultCommandMap(std::make_unique<MultipartCommandMap>());
    return true;
  }();
  (void)installed;
  const auto bytes = io::shareBytes(std::vector<uint8_t>(data, data + size));
  try {
    parse(bytes);
  } catch (const io::Exception&) {
  }
  try {
    rebuild(bytes);
  } catch (const io::Exception&) {
  }
  return 0;
}
