#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mime/BlockDecoderStream.h"

namespace ornavel::pgp::mime {

// Decodes quoted-printable (RFC 2045 6.7) as it is read, leniently: "=XX" in either letter case,
// soft line breaks before CR LF, LF or a lone CR (blanks between the "=" and the line end
// allowed), an "=" that starts neither kept as it is. Line ends pass unchanged; blanks at the
// end of a line are dropped as transport padding (rule 3).
class QuotedPrintableDecoderStream final : public BlockDecoderStream {
 public:
  explicit QuotedPrintableDecoderStream(std::unique_ptr<io::InputStream> source);

 private:
  enum class State { kText, kEquals, kEqualsHex, kEqualsBlanks, kSoftCR };

  bool decodeBlock() override;
  void endData();

  State m_state = State::kText;
  uint8_t m_firstHex = 0;
  std::string m_blanks;  // blanks not yet known to be inside a line
  bool m_ended = false;
};

}  // namespace ornavel::pgp::mime
