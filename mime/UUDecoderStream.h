#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mime/BlockDecoderStream.h"

namespace ornavel::pgp::mime {

// Decodes uuencoded data as it is read: lines are skipped up to the "begin mode name" line, then
// each line carries its decoded length in its first character, up to a line of length zero
// and the "end" line. A missing begin or end line, or a line shorter than its length says,
// fails with io::IOException.
class UUDecoderStream final : public BlockDecoderStream {
 public:
  explicit UUDecoderStream(std::unique_ptr<io::InputStream> source);

 private:
  enum class State { kPrefix, kBody, kAfterZero, kDone, kFailed };

  bool decodeBlock() override;
  void endLine();
  void decodeLine();
  void fail(const char* message);

  std::string m_line;       // the first kLineKept characters of the line under way
  size_t m_lineLength = 0;  // its full length
  bool m_afterCR = false;   // a CR ended the last line; an LF right after belongs to it
  State m_state = State::kPrefix;
  const char* m_failure = nullptr;  // raised once the bytes decoded before it are read
};

}  // namespace ornavel::pgp::mime
