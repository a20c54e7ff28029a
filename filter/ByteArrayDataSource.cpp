/*
 * Opens a separate stream over the shared array for each reader, and refuses writing with an
 * IOException.
 */
#include "filter/Decryptor.h"
#include "io/Exception.h"

namespace ornavel::pgp {

std::unique_ptr<io::InputStream> Decryptor::ByteArrayDataSource::getInputStream() const {
  return std::make_unique<io::SharedByteInputStream>(io::ByteRange(m_array));
}

std::unique_ptr<io::OutputStream> Decryptor::ByteArrayDataSource::getOutputStream() {
  throw io::IOException();
}

}  // namespace ornavel::pgp
