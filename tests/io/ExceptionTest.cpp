#include <gtest/gtest.h>

#include "io/Exception.h"

namespace ornavel::pgp::io {
namespace {

// A kind whose description goes on with the failure it wraps, as the MIME layer's does.
class Wrapping final : public Exception {
 public:
  Wrapping(std::string message, const Exception& cause)
      : Exception("Wrapping", std::move(message)) {
    setCause(cause);
    showCause();
  }
};

TEST(Exception, DescriptionIsKindThenMessage) {
  EXPECT_EQ(IOException().description(), "IOException");
  EXPECT_EQ(IOException("").description(), "IOException: ");
  EXPECT_EQ(IOException("gone").description(), "IOException: gone");
  EXPECT_STREQ(IOException("gone").what(), "IOException: gone");
}

TEST(Exception, WrappedFailureShownOnlyByKindsThatShowIt) {
  IOException inner("read error");
  Wrapping outer("cannot read", inner);
  EXPECT_EQ(outer.description(), "Wrapping: cannot read\nIOException: read error");
  Wrapping twice("outer", outer);
  EXPECT_EQ(twice.description(), "Wrapping: outer\nWrapping: cannot read\nIOException: read error");

  Exception plain("Plain", "own message");
  plain.setCause(inner);
  EXPECT_EQ(plain.description(), "Plain: own message");
}

}  // namespace
}  // namespace ornavel::pgp::io
