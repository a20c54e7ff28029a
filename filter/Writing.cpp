/*
 * Sets the Message-ID that rebuildBody read, then saves, writes and flushes the message.
 */
#include "filter/Decryptor.h"
#include "filter/Run.h"

namespace ornavel::pgp {

void Decryptor::writeResult(Run& run, io::OutputStream& output) const {
  run.message->setHeader("Message-Id", run.messageId);
  run.message->saveChanges();
  run.message->writeTo(output);
  output.flush();
}

}  // namespace ornavel::pgp
