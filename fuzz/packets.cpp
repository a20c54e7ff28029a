// The object factory over arbitrary packet bytes: every object is taken apart, compressed data
// is opened (as deeply as the filter allows) and literal bodies are read, up to a budget.

#include "fuzz/FuzzSupport.h"
#include "io/ByteArrayInputStream.h"
#include "io/Exception.h"
#include "openpgp/PGPCompressedData.h"
#include "openpgp/PGPEncryptedData.h"
#include "openpgp/PGPLiteralData.h"
#include "openpgp/PGPObjectFactory.h"
#include "openpgp/PGPSignature.h"
#include "openpgp/PGPSignatureList.h"

using namespace ornavel::pgp;

namespace {

constexpr size_t kMaxDepth = 16;             // as the filter's unpacking
constexpr size_t kBudget = 8 * 1024 * 1024;  // decompressed bytes read per input

// False once the budget is spent.
bool walk(io::InputStream& in, size_t depth, size_t& budget) {
  openpgp::PGPObjectFactory factory(in);
  while (auto object = factory.nextObject()) {
    if (auto* compressed = dynamic_cast<openpgp::PGPCompressedData*>(object.get())) {
      if (depth == kMaxDepth) continue;
      if (!walk(*compressed->getDataStream(), depth + 1, budget)) return false;
    } else if (auto* literal = dynamic_cast<openpgp::PGPLiteralData*>(object.get())) {
      if (!fuzz::readBounded(literal->getInputStream(), budget)) return false;
    } else if (auto* signatures = dynamic_cast<openpgp::PGPSignatureList*>(object.get())) {
      for (size_t i = 0; i < signatures->size(); ++i) (void)signatures->get(i)->getEncoded();
    } else if (auto* list = dynamic_cast<openpgp::PGPEncryptedDataList*>(object.get())) {
      if (list->size() > 0) {
        auto& body = list->get(0).getDataPacket()->body;
        if (body && !fuzz::readBounded(*body, budget)) return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    io::ByteArrayInputStream in(data, size);
    size_t budget = kBudget;
    walk(in, 0, budget);
  } catch (const io::Exception&) {
  }
  return 0;
}
