#include "mime/InternetHeaders.h"

#include "mime/Ascii.h"
#include "mime/MessagingException.h"

namespace ornavel::pgp::mime {

namespace {

// Bytes in memory, with the one- and two-byte step back that line ends need.
class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  int get() { return m_position < m_size ? m_data[m_position++] : -1; }
  void unget(int c) {
    if (c >= 0) --m_position;
  }
  size_t position() const { return m_position; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_position = 0;
};

// A stream read one byte at a time, so that nothing past the header block is taken from it (a
// decoding error further on in a part's content must not be met here).
class StreamSource {
 public:
  explicit StreamSource(io::InputStream& in) : m_in(in) {}
  int get() {
    if (m_pending > 0) return m_back[--m_pending];
    if (m_atEnd) return -1;
    uint8_t byte;
    if (m_in.read(&byte, 1) == 0) {
      m_atEnd = true;
      return -1;
    }
    return byte;
  }
  void unget(int c) {
    if (c >= 0) m_back[m_pending++] = c;
  }

 private:
  io::InputStream& m_in;
  int m_back[2] = {};
  int m_pending = 0;
  bool m_atEnd = false;
};

// One line without its line end. A line ends with LF, CR LF, CR CR LF (one line end) or a CR
// that no LF follows. False at the end of the data when no byte was left.
template <class Source>
bool readLine(Source& source, std::string& line) {
  line.clear();
  int c;
  while ((c = source.get()) >= 0) {
    if (c == '\n') return true;
    if (c == '\r') {
      const int c2 = source.get();
      if (c2 == '\r') {
        const int c3 = source.get();
        if (c3 == '\n') return true;
        source.unget(c3);
        source.unget(c2);
      } else if (c2 != '\n') {
        source.unget(c2);
      }
      return true;
    }
    line += static_cast<char>(c);
  }
  return !line.empty();
}

// The block ends at the first empty line or at the end of the data. A line that begins with a
// blank or a tab continues the entry before it; the first line has none before it, so it opens
// an entry of its own, its bytes kept, and is written back as it came.
template <class Source>
void loadBlock(Source& source, std::vector<std::string>& texts) {
  std::string line;
  std::string current;
  bool open = false;
  while (readLine(source, line) && !line.empty()) {
    if (open && (line[0] == ' ' || line[0] == '\t')) {
      current += io::kCRLF;
      current += line;
    } else {
      if (open) texts.push_back(std::move(current));
      current = line;
      open = true;
    }
  }
  if (open) texts.push_back(std::move(current));
}

std::string_view valueOf(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return text;
  size_t i = colon + 1;
  while (i < text.size() &&
         (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
    ++i;
  return text.substr(i);
}

}  // namespace

InternetHeaders::InternetHeaders(io::InputStream& in) {
  std::vector<std::string> texts;
  StreamSource source(in);
  try {
    loadBlock(source, texts);
  } catch (const io::OutOfMemoryError&) {
    throw;
  } catch (const io::Exception& e) {
    throw MessagingException("Error in input stream", e);
  }
  for (auto& text : texts) addLine(std::move(text));
}

InternetHeaders InternetHeaders::parse(const uint8_t* data, size_t size, size_t& bodyOffset) {
  std::vector<std::string> texts;
  ByteSource source(data, size);
  loadBlock(source, texts);
  bodyOffset = source.position();
  InternetHeaders headers;
  for (auto& text : texts) headers.addLine(std::move(text));
  return headers;
}

void InternetHeaders::addLine(std::string line) {
  const size_t colon = line.find(':');
  std::string_view name = line;
  if (colon != std::string::npos) name = name.substr(0, colon);
  m_entries.push_back({std::string(trimControls(name)), std::move(line)});
}

std::optional<std::string> InternetHeaders::getHeader(
    std::string_view name, std::optional<std::string_view> delimiter) const {
  std::optional<std::string> joined;
  for (const auto& entry : m_entries) {
    if (!entry.text || !equalsIgnoreCase(entry.name, name)) continue;
    if (!joined) {
      joined.emplace(valueOf(*entry.text));
      if (!delimiter) break;
    } else {
      *joined += *delimiter;
      *joined += valueOf(*entry.text);
    }
  }
  return joined;
}

std::vector<std::string> InternetHeaders::getHeader(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& entry : m_entries) {
    if (entry.text && equalsIgnoreCase(entry.name, name)) values.emplace_back(valueOf(*entry.text));
  }
  return values;
}

std::vector<Header> InternetHeaders::getAllHeaders() const {
  std::vector<Header> headers;
  for (const auto& entry : m_entries) {
    if (entry.text) headers.emplace_back(entry.name, std::string(valueOf(*entry.text)));
  }
  return headers;
}

void InternetHeaders::removeHeader(std::string_view name) {
  for (auto& entry : m_entries) {
    if (equalsIgnoreCase(entry.name, name)) entry.text.reset();
  }
}

void InternetHeaders::setHeader(std::string_view name, const std::optional<std::string>& value) {
  bool found = false;
  // One pass that keeps the first entry of the name and drops the later ones: a list with many
  // headers of one name stays linear.
  size_t kept = 0;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    Entry& entry = m_entries[i];
    if (equalsIgnoreCase(entry.name, name)) {
      if (found) continue;
      found = true;
      if (!value) {
        entry.text.reset();
      } else if (entry.text && entry.text->find(':') != std::string::npos) {
        // Keeps the name as written and the header's place.
        entry.text->resize(entry.text->find(':') + 1);
        *entry.text += ' ';
        *entry.text += *value;
      } else {
        entry.name = std::string(name);
        entry.text = std::string(name) + ": " + *value;
      }
    }
    if (kept != i) m_entries[kept] = std::move(entry);
    ++kept;
  }
  m_entries.resize(kept);
  if (!found) addHeader(name, value);
}

void InternetHeaders::addHeader(std::string_view name, const std::optional<std::string>& value) {
  Entry entry{std::string(name), std::nullopt};
  if (value) entry.text = std::string(name) + ": " + *value;
  for (size_t i = m_entries.size(); i > 0; --i) {
    if (equalsIgnoreCase(m_entries[i - 1].name, name)) {
      m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(i), std::move(entry));
      return;
    }
  }
  m_entries.push_back(std::move(entry));
}

void InternetHeaders::writeTo(io::OutputStream& out) const {
  for (const auto& entry : m_entries) {
    if (!entry.text) continue;
    out.write(*entry.text);
    out.write(io::kCRLF);
  }
}

}  // namespace ornavel::pgp::mime
