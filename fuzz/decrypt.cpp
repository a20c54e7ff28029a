// The whole road of the filter: the input is the plaintext, arbitrary packets that the harness
// encrypts (tag 18 with a correct modification detection code) under a known session key to
// the RSA subkey of a fixed key ring, armours and wraps as PGP/MIME. So every input is opened,
// and the fuzzer reaches unpacking, rebuilding and writing.

#include "filter/Decryptor.h"
#include "fuzz/FuzzSupport.h"
#include "io/Exception.h"
#include "openpgp/Crypto.h"
#include "support/packets/PacketBuilder.h"

using namespace ornavel::pgp;

namespace {

struct Road {
  Decryptor decryptor{PGP_FUZZ_KEYRING};
  test::SessionKey session = test::SessionKey::make(openpgp::kAes128);
  test::Bytes pkesk;

  Road() {
    // The ring's encryption subkey: its public MPIs n and e.
    const auto& key = decryptor.keyRings().getKeyRings().at(0)->getSecretKeys().at(1);
    test::RsaKey publicKey;
    publicKey.n = key.publicMpis.at(0);
    publicKey.e = key.publicMpis.at(1);
    pkesk = test::pkesk(key.keyID, publicKey, session);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using test::operator+;
  static const Road road;
  const std::string mail = test::pgpMime(
      test::armor(road.pkesk + test::seipd(road.session, test::Bytes(data, data + size))));
  try {
    io::ByteArrayInputStream in(reinterpret_cast<const uint8_t*>(mail.data()), mail.size());
    fuzz::NullOutputStream out;
    (void)road.decryptor.decrypt(in, out);
  } catch (const io::Exception&) {
  }
  return 0;
}
