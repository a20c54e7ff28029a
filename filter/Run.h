#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filter/Decryptor.h"
#include "io/ByteArrayInputStream.h"
#include "openpgp/ArmoredInputStream.h"
#include "openpgp/PGPEncryptedData.h"
#include "openpgp/PGPObjectFactory.h"
#include "openpgp/PGPSignatureList.h"

namespace ornavel::pgp {

// What the stages of one run of decrypt hand each other. Members are declared in the order in
// which each reads from the one before, so they are destroyed in the reverse order.
struct Decryptor::Run {
  std::shared_ptr<MyMimeMessage> message;

  // Recognition: the encrypted part's decoded content, its armour decoder, the object stream.
  std::unique_ptr<io::InputStream> encryptedContent;
  std::unique_ptr<openpgp::ArmoredInputStream> armour;
  std::unique_ptr<openpgp::PGPObjectFactory> objects;
  std::unique_ptr<openpgp::PGPEncryptedDataList> list;

  // Key choice: the decrypted data.
  std::unique_ptr<openpgp::DecryptedDataStream> decrypted;

  // Unpacking: the object streams opened inside compressed data, innermost last, with the
  // objects and decompressed streams they read from.
  std::vector<std::unique_ptr<openpgp::PGPObject>> compressed;
  std::vector<std::unique_ptr<io::InputStream>> decompressed;
  std::vector<std::unique_ptr<openpgp::PGPObjectFactory>> innerObjects;
  io::SharedBuffer plaintext;
  std::vector<std::shared_ptr<openpgp::PGPSignature>> signatures;

  // Rebuilding.
  std::optional<std::string> messageId;
  std::shared_ptr<mime::MimeBodyPart> entity;
};

}  // namespace ornavel::pgp
