// ASCII armour decoder over arbitrary text.

#include "fuzz/FuzzSupport.h"
#include "io/ByteArrayInputStream.h"
#include "io/Exception.h"
#include "openpgp/ArmoredInputStream.h"

using namespace ornavel::pgp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    io::ByteArrayInputStream in(data, size);
    openpgp::ArmoredInputStream armor(in);
    size_t budget = size;  // armour never decodes to more than it holds
    if (!fuzz::readBounded(armor, budget)) __builtin_trap();
  } catch (const io::Exception&) {
  }
  return 0;
}
