#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "io/InputStream.h"
#include "openpgp/PGPObject.h"
#include "openpgp/PGPSecretKey.h"

namespace ornavel::pgp::openpgp {

class BcPublicKeyDataDecryptorFactory;

// The Symmetrically Encrypted (tag 9) or Symmetrically Encrypted Integrity Protected (tag 18)
// Data packet after a run of session-key packets. Its body is a stream that ends at the
// packet's end and reads through the object factory's stream only when it is opened.
struct EncryptedDataPacket {
  uint8_t tag = 0;
  std::unique_ptr<io::InputStream> body;
};

// The decrypted contents of an encrypted-data packet, decrypting as it is read. For tag 18 it
// ends before the 22-octet modification detection code packet.
class DecryptedDataStream : public io::InputStream {
 public:
  // Reads what is left of the packet as raw octets up to its end and checks the modification
  // detection code (RFC 4880 5.13); a missing, malformed or wrong code is a PGPException.
  // Tag 9 data has no code and only reads the rest.
  virtual void finish() = 0;
};

class PGPEncryptedData {
 public:
  explicit PGPEncryptedData(std::shared_ptr<EncryptedDataPacket> data) : m_data(std::move(data)) {}
  PGPEncryptedData(const PGPEncryptedData&) = delete;
  PGPEncryptedData& operator=(const PGPEncryptedData&) = delete;
  virtual ~PGPEncryptedData() = default;

  // The encrypted-data packet every entry of the list shares.
  const std::shared_ptr<EncryptedDataPacket>& getDataPacket() const { return m_data; }

 protected:
  std::shared_ptr<EncryptedDataPacket> m_data;
};

// A Public-Key Encrypted Session Key packet (tag 1, RFC 4880 5.1) with the data it opens.
class PGPPublicKeyEncryptedData final : public PGPEncryptedData {
 public:
  using PGPEncryptedData::PGPEncryptedData;

  uint8_t version = 3;
  uint64_t keyID = 0;
  uint8_t algorithm = 0;
  // RSA (1, 2): m^e mod n. ElGamal (16, 20): g^k mod p, then m * y^k mod p.
  std::vector<Mpi> encryptedSessionKey;
  // ECDH (18): the fields after the algorithm octet as stored (the library reads no further).
  std::vector<uint8_t> ecdhData;

  uint64_t getKeyID() const { return keyID; }
  uint8_t getAlgorithm() const { return algorithm; }

  // Decrypts the session key with the factory's private key, checks it, and starts the
  // symmetric decryption of the data packet. Throws PGPException on every failure.
  std::unique_ptr<DecryptedDataStream> getDataStream(
      const BcPublicKeyDataDecryptorFactory& factory);
};

// A Symmetric-Key Encrypted Session Key packet (tag 3, RFC 4880 5.3): opened with a password,
// which the filter never does.
class PGPPBEEncryptedData final : public PGPEncryptedData {
 public:
  using PGPEncryptedData::PGPEncryptedData;
  std::vector<uint8_t> packetBody;
};

// A run of session-key packets with the encrypted-data packet after them.
class PGPEncryptedDataList final : public PGPObject {
 public:
  // The entries in packet order.
  const std::vector<std::unique_ptr<PGPEncryptedData>>& getEncryptedDataObjects() const {
    return m_entries;
  }
  size_t size() const { return m_entries.size(); }
  PGPEncryptedData& get(size_t index) const { return *m_entries.at(index); }

  void add(std::unique_ptr<PGPEncryptedData> entry) { m_entries.push_back(std::move(entry)); }

 private:
  std::vector<std::unique_ptr<PGPEncryptedData>> m_entries;
};

}  // namespace ornavel::pgp::openpgp
