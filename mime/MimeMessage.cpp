/*
 * Reads a message into one buffer and refreshes its derived headers. saveChanges goes through the
 * virtual updateHeaders, which leaves the content headers to the base class and ends in the
 * virtual updateMessageID, so a subclass can change either step.
 */
#include "mime/MimeMessage.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "io/ByteChunks.h"
#include "io/Exception.h"
#include "mime/MessagingException.h"

namespace ornavel::pgp::mime {

namespace {

io::ByteRange readMessage(io::InputStream& in) {
  try {
    return io::ByteRange(io::readShared(in));
  } catch (const io::OutOfMemoryError&) {
    // Passed on as it is; the handler below would wrap it in a MessagingException.
    throw;
  } catch (const io::Exception& e) {
    throw MessagingException("Error in input stream", e);
  }
}

// RFC 5322 3.6.4: unique on this host: the time, the process and a counter.
std::string uniqueMessageId() {
  static std::atomic<unsigned long> counter{0};
  // Zero-filled and one byte longer than gethostname may fill, so the name stays terminated even
  // when cut.
  char name[256] = {};
  const std::string host =
      gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' ? name : "localhost";
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // The counter keeps apart two values made in the same millisecond.
  return "<" + std::to_string(millis) + "." + std::to_string(getpid()) + "." +
         std::to_string(counter++) + ".ornavel@" + host + ">";
}

}  // namespace

MimeMessage::MimeMessage(io::InputStream& in) : MimePart(readMessage(in)) {}

void MimeMessage::saveChanges() {
  updateHeaders();
}

void MimeMessage::updateHeaders() {
  MimePart::updateHeaders();
  setHeader("MIME-Version", std::string("1.0"));
  updateMessageID();
}

void MimeMessage::updateMessageID() {
  setHeader("Message-ID", uniqueMessageId());
}

}  // namespace ornavel::pgp::mime
