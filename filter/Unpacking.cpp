#include "filter/Decryptor.h"
#include "filter/Run.h"
#include "io/ByteChunks.h"
#include "openpgp/PGPCompressedData.h"
#include "openpgp/PGPException.h"
#include "openpgp/PGPLiteralData.h"
#include "openpgp/PGPOnePassSignatureList.h"

namespace ornavel::pgp {

namespace {

constexpr size_t kCopyBufferSize = 65536;

// Each level of compressed data adds a stream to every read of the levels inside it; a limit
// keeps hostile nesting from exhausting the stack.
constexpr size_t kMaxCompressionDepth = 16;

}  // namespace

std::unique_ptr<uint8_t[]> Decryptor::copy(io::InputStream& in, io::OutputStream& out,
                                           std::unique_ptr<uint8_t[]> buffer) {
  if (!buffer) buffer = std::make_unique<uint8_t[]>(kCopyBufferSize);
  for (;;) {
    const size_t n = in.read(buffer.get(), kCopyBufferSize);
    if (n == 0) return buffer;
    out.write(buffer.get(), n);
  }
}

bool Decryptor::unpack(Run& run) const {
  io::ByteChunks plaintext;
  std::unique_ptr<uint8_t[]> copyBuffer;
  run.innerObjects.push_back(std::make_unique<openpgp::PGPObjectFactory>(*run.decrypted));
  openpgp::PGPObjectFactory* current = run.innerObjects.back().get();

  for (;;) {
    std::unique_ptr<openpgp::PGPObject> object = current->nextObject();
    if (!object) break;

    if (auto* compressed = dynamic_cast<openpgp::PGPCompressedData*>(object.get())) {
      if (run.compressed.size() == kMaxCompressionDepth) {
        throw openpgp::PGPException("compressed data nested too deeply");
      }
      run.decompressed.push_back(compressed->getDataStream());
      run.compressed.push_back(std::move(object));
      run.innerObjects.push_back(
          std::make_unique<openpgp::PGPObjectFactory>(*run.decompressed.back()));
      current = run.innerObjects.back().get();
      object = current->nextObject();
      // The first object of compressed data is not tested for compressed data: compressed
      // data again falls through to the decline below.
      if (!object) return false;
    }

    if (auto* literal = dynamic_cast<openpgp::PGPLiteralData*>(object.get())) {
      copyBuffer = copy(literal->getInputStream(), plaintext, std::move(copyBuffer));
    } else if (dynamic_cast<openpgp::PGPOnePassSignatureList*>(object.get()) != nullptr) {
      // Nothing to do: signatures are carried over, not verified.
    } else if (auto* list = dynamic_cast<openpgp::PGPSignatureList*>(object.get())) {
      const size_t count = list->size();
      for (size_t i = 0; i < count; ++i) run.signatures.push_back(list->get(i));
    } else {
      return false;
    }
  }

  // Integrity: the rest of the encrypted packet, and its modification detection code.
  run.decrypted->finish();
  run.plaintext = std::make_shared<const io::Buffer>(plaintext.take());
  return true;
}

}  // namespace ornavel::pgp
