#pragma once

#include "io/InputStream.h"
#include "io/OutputStream.h"
#include "mime/MimePart.h"

namespace ornavel::pgp::mime {

// An RFC 822 message read whole into one buffer: the header block, then the body.
// writeTo (inherited) writes it as it stands: call saveChanges first after changing it.
class MimeMessage : public MimePart {
 public:
  // Reads the stream to its end; a read failure is a MessagingException that shows it.
  explicit MimeMessage(io::InputStream& in);

  // Brings the derived headers up to date: those of the content (Content-Type,
  // Content-Transfer-Encoding, the parts of a multipart), then MIME-Version "1.0", then the
  // Message-ID through updateMessageID.
  void saveChanges();
  void updateHeaders() override;
  // Puts a newly generated "<...>" value into Message-ID.
  virtual void updateMessageID();
};

}  // namespace ornavel::pgp::mime
