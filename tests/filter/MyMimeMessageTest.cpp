#include <gtest/gtest.h>

#include "filter/Decryptor.h"
#include "support/Bytes.h"

namespace ornavel::pgp {
namespace {

std::string saved(const std::string& message) {
  io::ByteArrayInputStream in(reinterpret_cast<const uint8_t*>(message.data()), message.size());
  Decryptor::MyMimeMessage parsed(in);
  parsed.saveChanges();
  io::ByteArrayOutputStream out;
  parsed.writeTo(out);
  return std::string(test::view(out.bytes()));
}

TEST(MyMimeMessage, SavingNeverAddsAMessageID) {
  const std::string out =
      saved("Subject: s\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nbody\r\n");
  EXPECT_EQ(out.find("essage-"), std::string::npos) << test::escape(out);
  EXPECT_NE(out.find("\r\nMIME-Version: 1.0\r\n"), std::string::npos);
}

TEST(MyMimeMessage, SavingKeepsTheMessageIDInItsPlace) {
  const std::string out =
      saved("message-id:  <a@b>\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nbody\r\n");
  EXPECT_EQ(out.rfind("message-id:  <a@b>\r\nContent-Type: ", 0), 0u) << test::escape(out);
  EXPECT_NE(out.find("\r\nMIME-Version: 1.0\r\n"), std::string::npos);
}

}  // namespace
}  // namespace ornavel::pgp
