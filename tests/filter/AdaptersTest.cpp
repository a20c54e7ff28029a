/*
 * Tests two helpers of Decryptor: the data source over a shared byte array and the command map
 * that supplies content handlers. The data source tests read whole streams and compare text. The
 * command map tests compare handler types and, for anything but multipart, the answer of the plain
 * MailcapCommandMap.
 */
#include <gtest/gtest.h>

#include "activation/CommandMap.h"
#include "filter/Decryptor.h"
#include "io/Exception.h"
#include "mime/multipart_mixed.h"
#include "support/Bytes.h"

namespace ornavel::pgp {
namespace {

using test::bytes;

std::string readAllOf(io::InputStream& in) {
  std::vector<uint8_t> out;
  io::readAll(in, out);
  return std::string(out.begin(), out.end());
}

TEST(ByteArrayDataSource, EveryStreamDeliversTheWholeArray) {
  Decryptor::ByteArrayDataSource source(
      io::shareBytes(bytes("-----BEGIN PGP SIGNATURE-----\n")),
      "application/pgp-signature");
  auto first = source.getInputStream();
  EXPECT_EQ(readAllOf(*first), "-----BEGIN PGP SIGNATURE-----\n");
  auto second = source.getInputStream();
  // Dropping the first stream before reading the second shows that neither position nor lifetime
  // is shared between them.
  first.reset();
  EXPECT_EQ(readAllOf(*second), "-----BEGIN PGP SIGNATURE-----\n");
  EXPECT_EQ(source.getContentType(), "application/pgp-signature");
  EXPECT_EQ(source.getName(), "");
}

TEST(ByteArrayDataSource, EmptyArrayAndOutputStream) {
  Decryptor::ByteArrayDataSource source(io::shareBytes({}), "x/y");
  uint8_t byte;
  EXPECT_EQ(source.getInputStream()->read(&byte, 1), 0u);
  // Asked twice, to show that the failure repeats and does not depend on a first call.
  for (int i = 0; i < 2; ++i) {
    try {
      source.getOutputStream();
      FAIL() << "getOutputStream must fail";
    } catch (const io::IOException& failure) {
      EXPECT_EQ(failure.description(), "IOException");
    }
  }
}

TEST(MyCommandMap, EveryMultipartTypeGetsAFreshMultipartHandler) {
  Decryptor::MyCommandMap map;
  for (const char* type :
       {"multipart/mixed", "MULTIPART/ALTERNATIVE",
        "multipart/signed; protocol=\"application/pgp-signature\"; micalg=pgp-sha1; "
        "boundary=\"b\""}) {
    auto handler = map.createDataContentHandler(std::string(type));
    EXPECT_NE(dynamic_cast<mime::multipart_mixed*>(handler.get()), nullptr) << type;
    auto other = map.createDataContentHandler(std::string(type));
    // Both handlers are alive here, so equal addresses could only mean one shared object.
    EXPECT_NE(handler.get(), other.get());
  }
}

TEST(MyCommandMap, OtherTypesGetTheBaseAnswer) {
  Decryptor::MyCommandMap map;
  activation::MailcapCommandMap base;
  // A bare "multipart" without a slash and a missing type count as other types. Only null against
  // non-null is compared.
  for (std::optional<std::string> type :
       {std::optional<std::string>("text/plain"),
        std::optional<std::string>("application/pgp-signature"),
        std::optional<std::string>("multipart"), std::optional<std::string>()}) {
    EXPECT_EQ(map.createDataContentHandler(type) == nullptr,
              base.createDataContentHandler(type) == nullptr);
  }
}

// Nothing in this test installs the map, so it passes only if start-up code already did.
TEST(MyCommandMap, IsTheDefaultRegistryBeforeMainRuns) {
  EXPECT_NE(dynamic_cast<Decryptor::MyCommandMap*>(&activation::CommandMap::getDefaultCommandMap()),
            nullptr);
}

}  // namespace
}  // namespace ornavel::pgp
