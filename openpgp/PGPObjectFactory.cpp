/*
 * Splits a packet stream into objects, one for each nextObject call, choosing the kind by the next
 * packet's tag. Small packets are read whole, while compressed, literal and encrypted data stay in
 * the stream and are read through the returned object. m_current holds such an open body, and the
 * next call drains it first. An object's data must therefore be read before nextObject is called
 * again. After the end of input every call gives nullptr.
 */
#include "openpgp/PGPObjectFactory.h"

#include <string>
#include <vector>

#include "openpgp/ByteReader.h"
#include "openpgp/KeyPacketReader.h"
#include "openpgp/PGPCompressedData.h"
#include "openpgp/PGPEncryptedData.h"
#include "openpgp/PGPException.h"
#include "openpgp/PGPExperimental.h"
#include "openpgp/PGPLiteralData.h"
#include "openpgp/PGPMarker.h"
#include "openpgp/PGPOnePassSignatureList.h"
#include "openpgp/PGPPublicKeyRing.h"
#include "openpgp/PGPSecretKeyRing.h"
#include "openpgp/PGPSignatureList.h"
#include "openpgp/PacketTags.h"
#include "openpgp/SharedInputStream.h"

namespace ornavel::pgp::openpgp {

namespace {

// A small packet's whole body; grows only as octets actually come.
std::vector<uint8_t> readBody(io::InputStream& in) {
  std::vector<uint8_t> body;
  uint8_t chunk[4096];
  for (;;) {
    const size_t n = in.read(chunk, sizeof chunk);
    if (n == 0) return body;
    body.insert(body.end(), chunk, chunk + n);
  }
}

// RFC 4880 5.1: version 3, the recipient's key ID, the algorithm and its encrypted values.
std::unique_ptr<PGPPublicKeyEncryptedData> readPublicKeyEncryptedData(
    const std::vector<uint8_t>& body, const std::shared_ptr<EncryptedDataPacket>& data) {
  ByteReader in(body, "public key encrypted session key packet");
  auto entry = std::make_unique<PGPPublicKeyEncryptedData>(data);
  entry->version = in.u8();
  if (entry->version != 3) {
    throw PGPException("unsupported session key packet version " + std::to_string(entry->version));
  }
  entry->keyID = in.u64();
  entry->algorithm = in.u8();
  switch (entry->algorithm) {
    case kRsaGeneral:
    case kRsaEncryptOnly:
      // RSA has one encrypted value, ElGamal below has two; getDataStream passes them to the
      // decryptor factory in this order.
      entry->encryptedSessionKey.push_back(in.mpi());
      break;
    case kElGamalEncryptOnly:
    case kElGamalGeneral:
      entry->encryptedSessionKey.push_back(in.mpi());
      entry->encryptedSessionKey.push_back(in.mpi());
      break;
    case kEcdh:
      entry->ecdhData = in.rest();
      break;
    default:
      throw PGPException("unsupported public key algorithm " +
                         KeyPacketReader::describeAlgorithm(entry->algorithm) +
                         " in a session key packet");
  }
  return entry;
}

}  // namespace

std::unique_ptr<PGPEncryptedDataList> PGPObjectFactory::readEncryptedDataList() {
  // Every entry shares the data packet, which is read only when an entry is opened.
  auto data = std::make_shared<EncryptedDataPacket>();
  // The list stays empty when encrypted data comes without session key packets, since nextObject
  // also calls this method for tags 9 and 18.
  auto list = std::make_unique<PGPEncryptedDataList>();
  for (int tag = m_packets.nextPacketTag();
       tag == kTagPublicKeyEncryptedSessionKey || tag == kTagSymmetricKeyEncryptedSessionKey;
       tag = m_packets.nextPacketTag()) {
    // The body has to be read out before the next tag is asked for, as both come from the same
    // packet stream.
    const std::vector<uint8_t> body = readBody(*m_packets.readPacket());
    if (tag == kTagPublicKeyEncryptedSessionKey) {
      list->add(readPublicKeyEncryptedData(body, data));
    } else {
      auto entry = std::make_unique<PGPPBEEncryptedData>(data);
      entry->packetBody = body;
      list->add(std::move(entry));
    }
  }
  const int tag = m_packets.nextPacketTag();
  // The end of input, tag -1, fails here too, so session keys without data are an error and not an
  // empty result.
  if (tag != kTagSymmetricallyEncryptedData &&
      tag != kTagSymmetricallyEncryptedIntegrityProtectedData) {
    throw PGPException("session key packets not followed by encrypted data");
  }
  m_current = m_packets.readPacket();
  // The entries were made before this packet was reached. They hold the same shared object, so
  // filling it in now gives all of them the tag and body.
  data->tag = static_cast<uint8_t>(tag);
  // The body is shared with m_current, which lets nextObject drain whatever the caller leaves
  // unread.
  data->body = std::make_unique<SharedInputStream>(m_current);
  return list;
}

std::unique_ptr<PGPObject> PGPObjectFactory::nextObject() {
  if (m_ended) return nullptr;
  // Whatever the caller left unread is still in front of the next packet header; without draining
  // it, body octets would be taken for a header.
  if (m_current) {
    io::drain(*m_current);
    m_current.reset();
  }
  const int tag = m_packets.nextPacketTag();
  switch (tag) {
    case -1:
      // Remembered so that later calls return at once without touching the stream.
      m_ended = true;
      return nullptr;
    case kTagPublicKeyEncryptedSessionKey:
    case kTagSymmetricKeyEncryptedSessionKey:
    case kTagSymmetricallyEncryptedData:
    case kTagSymmetricallyEncryptedIntegrityProtectedData:
      return readEncryptedDataList();
    case kTagMarker:
      // A marker's body is not read here; keeping it in m_current makes the next call pass over
      // it.
      m_current = m_packets.readPacket();
      return std::make_unique<PGPMarker>();
    case kTagCompressedData:
      m_current = m_packets.readPacket();
      return std::make_unique<PGPCompressedData>(m_current);
    case kTagLiteralData:
      m_current = m_packets.readPacket();
      return std::make_unique<PGPLiteralData>(m_current);
    case kTagOnePassSignature: {
      std::vector<PGPOnePassSignature> run;
      // Asking for the tag does not consume the packet, so the loop meets the first one again and
      // stops in front of the first packet of another kind.
      while (m_packets.nextPacketTag() == kTagOnePassSignature) {
        run.emplace_back(readBody(*m_packets.readPacket()));
      }
      return std::make_unique<PGPOnePassSignatureList>(std::move(run));
    }
    case kTagSignature: {
      std::vector<std::shared_ptr<PGPSignature>> run;
      // Consecutive signatures form one object; their bodies are read whole, so nothing is left in
      // m_current.
      while (m_packets.nextPacketTag() == kTagSignature) {
        run.push_back(std::make_shared<PGPSignature>(readBody(*m_packets.readPacket())));
      }
      return std::make_unique<PGPSignatureList>(std::move(run));
    }
    case kTagSecretKey:
      return PGPSecretKeyRing::read(m_packets);
    case kTagPublicKey:
      return PGPPublicKeyRing::read(m_packets);
    // A public subkey met outside a key ring becomes an object of its own, and the trust packet
    // and signatures belonging to it are passed over.
    case kTagPublicSubkey: {
      std::unique_ptr<PGPObject> key;
      {
        // The inner block frees the body before the packets that follow are skipped.
        const SecureBytes body = KeyPacketReader::readBody(m_packets);
        key = PGPPublicKeyRing::parseKey(body.data(), body.size(), true);
      }
      KeyPacketReader::skipTrust(m_packets);
      KeyPacketReader::skipSignatures(m_packets);
      return key;
    }
    case kTagExperimental1:
    case kTagExperimental2:
    case kTagExperimental3:
    case kTagExperimental4:
      m_current = m_packets.readPacket();
      return std::make_unique<PGPExperimental>(static_cast<uint8_t>(tag));
    // Packets that make sense only inside a key, such as a user ID without a key before it, end up
    // here.
    default:
      throw PGPException("unexpected packet of tag " + std::to_string(tag));
  }
}

}  // namespace ornavel::pgp::openpgp
