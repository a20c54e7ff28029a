#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/InputStream.h"

namespace ornavel::pgp::mime {

// Decodes quoted-printable (RFC 2045 6.7) as it is read, leniently: "=XX" in either letter case,
// soft line breaks before CR LF, LF or a lone CR (blanks between the "=" and the line end
// allowed), an "=" that starts neither kept as it is. Line ends pass unchanged; blanks at the
// end of a line are dropped as transport padding (rule 3).
class QuotedPrintableDecoderStream final : public io::InputStream {
 public:
  explicit QuotedPrintableDecoderStream(std::unique_ptr<io::InputStream> source);

  size_t read(uint8_t* buffer, size_t length) override;

 private:
  enum class State { kText, kEquals, kEqualsHex, kEqualsBlanks, kSoftCR };

  bool decodeBlock();
  void endData();

  std::unique_ptr<io::InputStream> m_source;
  std::vector<uint8_t> m_in;
  std::vector<uint8_t> m_out;
  size_t m_outPosition = 0;
  size_t m_outLimit = 0;
  State m_state = State::kText;
  uint8_t m_firstHex = 0;
  std::string m_blanks;  // blanks not yet known to be inside a line
  bool m_ended = false;
};

}  // namespace ornavel::pgp::mime
