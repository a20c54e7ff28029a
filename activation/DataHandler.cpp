/*
 * Serves a part's content in one of two modes, decided by whether m_source is set. Source bytes
 * are streamed directly, while reading a source as an object, or writing an object as bytes, goes
 * through a handler looked up in the default CommandMap at each call.
 */
#include "activation/DataHandler.h"

#include "activation/CommandMap.h"
#include "io/Exception.h"

namespace ornavel::pgp::activation {

DataHandler::DataHandler(std::shared_ptr<const DataSource> source) : m_source(std::move(source)) {}

DataHandler::DataHandler(std::shared_ptr<Content> object, std::string type)
    : m_object(std::move(object)), m_type(std::move(type)) {}

std::string DataHandler::getContentType() const {
  return m_source ? m_source->getContentType() : m_type;
}

std::optional<std::string> DataHandler::getName() const {
  if (m_source) return m_source->getName();
  return std::nullopt;
}

std::unique_ptr<io::InputStream> DataHandler::getInputStream() const {
  if (!m_source) throw io::IOException("no data source for " + m_type);
  return m_source->getInputStream();
}

void DataHandler::writeTo(io::OutputStream& out) const {
  if (m_source) {
    auto in = m_source->getInputStream();
    uint8_t buffer[16384];
    // A count of zero ends the copy; a short read is written at its actual length, not the
    // buffer's.
    for (size_t n; (n = in->read(buffer, sizeof buffer)) != 0;) out.write(buffer, n);
    return;
  }
  auto handler = CommandMap::getDefaultCommandMap().createDataContentHandler(m_type);
  if (handler) handler->writeTo(m_object.get(), m_type, out);
}

std::shared_ptr<Content> DataHandler::getContent() const {
  if (!m_source) return m_object;
  auto handler = CommandMap::getDefaultCommandMap().createDataContentHandler(
      m_source->getContentType(), *m_source);
  if (!handler) return nullptr;
  // Passing the shared pointer lets the handler share ownership of the source.
  return handler->getContent(m_source);
}

}  // namespace ornavel::pgp::activation
