#include "mime/MimeMultipart.h"

#include <algorithm>
#include <cstring>

#include "io/Exception.h"
#include "mime/ContentType.h"
#include "mime/MessagingException.h"
#include "mime/MimePartDataSource.h"

namespace ornavel::pgp::mime {

namespace {

constexpr size_t kBoundaryRandomBytes = 16;  // 128 bits: no sender can guess it

// A view of the bytes being split, read line by line by the line-end rule of header blocks
// (LF, CR LF, CR CR LF, lone CR).
class Lines {
 public:
  Lines(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  size_t position() const { return m_position; }
  void seek(size_t position) { m_position = position; }
  bool atEnd() const { return m_position >= m_size; }
  int at(size_t position) const { return position < m_size ? m_data[position] : -1; }

  // The next line's bounds [begin, end) without its line end; false at the end of the data.
  bool next(size_t& begin, size_t& end) {
    if (m_position >= m_size) return false;
    begin = m_position;
    while (m_position < m_size && m_data[m_position] != '\n' && m_data[m_position] != '\r')
      ++m_position;
    end = m_position;
    if (m_position < m_size) {
      if (m_data[m_position] == '\n') {
        ++m_position;
      } else if (at(m_position + 1) == '\n') {
        m_position += 2;
      } else if (at(m_position + 1) == '\r' && at(m_position + 2) == '\n') {
        m_position += 3;
      } else {
        ++m_position;
      }
    }
    return true;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_position = 0;
};

// The first CR or LF at or after `i`, or `n`: eight octets at a time, as a part's body is most
// of a message.
size_t findLineEnd(const uint8_t* p, size_t i, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHigh = 0x8080808080808080;
  while (n - i >= 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    const uint64_t lf = w ^ (kOnes * '\n');
    const uint64_t cr = w ^ (kOnes * '\r');
    if ((((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHigh) break;
    i += 8;
  }
  while (i < n && p[i] != '\n' && p[i] != '\r') ++i;
  return i;
}

bool allDashes(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == '-'; });
}

}  // namespace

MimeMultipart::MimeMultipart(std::shared_ptr<const activation::DataSource> source)
    : m_source(std::move(source)), m_parsed(false) {
  m_contentType = m_source->getContentType();
}

MimeMultipart::MimeMultipart(std::string subtype, const RandomSource& random) : m_parsed(true) {
  uint8_t bytes[kBoundaryRandomBytes];
  random(bytes, sizeof bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  m_boundary = "----=_Part_";
  for (uint8_t b : bytes) {
    m_boundary += kHex[b >> 4];
    m_boundary += kHex[b & 0x0F];
  }
  ContentType type("multipart", subtype);
  type.setParameter("boundary", m_boundary);
  m_contentType = type.toString();
}

std::string MimeMultipart::getContentType() const {
  return m_contentType;
}

size_t MimeMultipart::getCount() {
  parse();
  return m_parts.size();
}

std::shared_ptr<MimeBodyPart> MimeMultipart::getBodyPart(size_t index) {
  parse();
  if (index >= m_parts.size()) throw MessagingException("No such BodyPart");
  return m_parts[index];
}

void MimeMultipart::addBodyPart(std::shared_ptr<MimeBodyPart> part) {
  parse();
  m_parts.push_back(std::move(part));
}

void MimeMultipart::updateHeaders() {
  parse();
  for (const auto& part : m_parts) part->updateHeaders();
}

void MimeMultipart::writeTo(io::OutputStream& out) const {
  parse();
  const std::string delimiter = "--" + m_boundary;
  for (const auto& part : m_parts) {
    out.write(delimiter);
    out.write(io::kCRLF);
    part->writeTo(out);
    out.write(io::kCRLF);
  }
  out.write(delimiter);
  out.write("--");
  out.write(io::kCRLF);
}

// RFC 2046 5.1.1, leniently: the boundary may be missing (the first line that looks like a
// delimiter is taken), a missing close delimiter ends the last part at the end of the body.
void MimeMultipart::parse() const {
  if (m_parsed) return;

  io::ByteRange data;
  bool haveData = false;
  if (const auto* partSource = dynamic_cast<const MimePartDataSource*>(m_source.get())) {
    if (auto body = partSource->undecodedBody()) {
      data = *body;
      haveData = true;
    }
  }
  if (!haveData) {
    std::unique_ptr<io::InputStream> in;
    try {
      in = m_source->getInputStream();
    } catch (const io::OutOfMemoryError&) {
      throw;
    } catch (const io::Exception& e) {
      throw MessagingException("No inputstream from datasource", e);
    }
    std::vector<uint8_t> bytes;
    try {
      io::readAll(*in, bytes);
    } catch (const io::OutOfMemoryError&) {
      throw;
    } catch (const io::Exception& e) {
      throw MessagingException("IO Error", e);
    }
    data = io::ByteRange(io::shareBytes(std::move(bytes)));
  }

  std::optional<std::string> boundary;
  if (auto parameter = ContentType(m_contentType).getParameter("boundary"))
    boundary = "--" + *parameter;

  const auto* bytes = data.data();
  const auto text = [bytes](size_t begin, size_t end) {
    return std::string_view(reinterpret_cast<const char*>(bytes) + begin, end - begin);
  };
  Lines lines(bytes, data.size());

  // The preamble, up to the first delimiter line. Trailing blanks and tabs do not count.
  bool found = false;
  size_t begin = 0;
  size_t end = 0;
  while (lines.next(begin, end)) {
    while (end > begin && (bytes[end - 1] == ' ' || bytes[end - 1] == '\t')) --end;
    const auto line = text(begin, end);
    if (boundary) {
      if (line == *boundary) {
        found = true;
        break;
      }
      if (line.size() == boundary->size() + 2 && line.substr(0, boundary->size()) == *boundary &&
          line.substr(boundary->size()) == "--")
        break;  // the close delimiter before any part
    } else if (line.size() > 2 && line.substr(0, 2) == "--") {
      // A line of dashes in the preamble text is not the delimiter.
      if (!(line.size() > 4 && allDashes(line))) {
        boundary = std::string(line);
        found = true;
        break;
      }
    }
  }
  if (!found) throw MessagingException("Missing start boundary");
  m_boundary = boundary->substr(2);

  const std::string_view delimiter = *boundary;
  const auto delimiterAt = [&](size_t position, size_t& next) {
    if (data.size() - position < delimiter.size() || bytes[position] != '-' ||
        text(position, position + delimiter.size()) != delimiter)
      return 0;  // not a delimiter line
    size_t p = position + delimiter.size();
    if (lines.at(p) == '-' && lines.at(p + 1) == '-') return 2;  // close delimiter
    while (lines.at(p) == ' ' || lines.at(p) == '\t') ++p;
    if (lines.at(p) == '\n') {
      next = p + 1;
      return 1;
    }
    if (lines.at(p) == '\r') {
      next = lines.at(p + 1) == '\n' ? p + 2 : p + 1;
      return 1;
    }
    return 0;
  };

  std::vector<std::shared_ptr<MimeBodyPart>> parts;
  for (bool done = false; !done;) {
    const size_t start = lines.position();
    // The part's header block must end with an empty line before the body ends.
    bool headersEnded = false;
    while (lines.next(begin, end)) {
      if (begin == end) {
        headersEnded = true;
        break;
      }
    }
    if (!headersEnded) break;

    // Each part ends before the line break in front of the next delimiter line.
    size_t position = lines.position();
    size_t partEnd = position;
    // Line by line: a delimiter line, or on to the next line end.
    for (;;) {
      size_t next = 0;
      const int kind = delimiterAt(position, next);
      if (kind == 2) {
        done = true;
        break;
      }
      if (kind == 1) {
        lines.seek(next);
        break;
      }
      const size_t lineEnd = findLineEnd(bytes, position, data.size());
      if (lineEnd == data.size()) {
        partEnd = data.size();
        done = true;
        break;
      }
      partEnd = lineEnd;
      position = lineEnd + 1;
      if (bytes[lineEnd] == '\r' && lines.at(position) == '\n') ++position;
    }
    parts.push_back(std::make_shared<MimeBodyPart>(data.sub(start, partEnd - start)));
  }
  m_parts = std::move(parts);
  m_parsed = true;
}

}  // namespace ornavel::pgp::mime
