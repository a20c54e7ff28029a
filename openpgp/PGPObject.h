#pragma once

namespace ornavel::pgp::openpgp {

// Base of every object PGPObjectFactory::nextObject yields; callers tell the kinds apart with
// dynamic_cast (PGPEncryptedDataList, PGPMarker, PGPCompressedData, PGPLiteralData,
// PGPOnePassSignatureList, PGPSignatureList, and key and experimental packet objects).
class PGPObject {
 public:
  PGPObject() = default;
  PGPObject(const PGPObject&) = delete;
  PGPObject& operator=(const PGPObject&) = delete;
  virtual ~PGPObject() = default;
};

}  // namespace ornavel::pgp::openpgp
