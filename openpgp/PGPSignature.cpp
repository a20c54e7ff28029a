/*
 * Parses a signature packet body into fields and writes those fields back as a complete packet.
 * The constructor and encodeBody() mirror each other: a change to the order of reads in one needs
 * the same change in the other. Octets that are not split into fields go to m_rest and are written
 * back unchanged. getEncoded() puts the header in front of the body, and encode() sends the result
 * to a stream.
 */
#include "openpgp/PGPSignature.h"

#include <string>

#include "openpgp/ByteReader.h"
#include "openpgp/PGPException.h"
#include "openpgp/PacketTags.h"

namespace ornavel::pgp::openpgp {

namespace {

// RFC 4880 5.2.2: the number of signature MPIs by public-key algorithm; 0 when unknown.
int signatureMpiCount(int algorithm) {
  switch (algorithm) {
    case kRsaGeneral:
    case kRsaEncryptOnly:
    case kRsaSignOnly:
      return 1;
    case kDsa:
    case kEcdsa:
    case kElGamalEncryptOnly:
    case kElGamalGeneral:
    case 22:  // EdDSA: r and s
      return 2;
    default:
      return 0;
  }
}

void put16(std::vector<uint8_t>& out, size_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// Writes the low 32 bits, high octet first; higher bits are dropped, so callers split or bound the
// value beforehand.
void put32(std::vector<uint8_t>& out, uint64_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// RFC 4880 3.2: the bit count from the most significant set bit.
void putMpi(std::vector<uint8_t>& out, const Mpi& value) {
  // Full octets after the first count 8 bits each, and the loop adds the significant bits of the
  // first: 01 FF gives 8 + 1 = 9 and is written as 00 09 01 FF. An empty value is written as a
  // zero count alone.
  size_t bits = 0;
  if (!value.empty()) {
    bits = (value.size() - 1) * 8;
    for (unsigned top = value.front(); top != 0; top >>= 1) ++bits;
  }
  // The count field has two octets; put16 would silently cut off a larger count.
  if (bits > 0xFFFF) throw PGPException("signature value too long");
  put16(out, bits);
  out.insert(out.end(), value.begin(), value.end());
}

}  // namespace

PGPSignature::PGPSignature(const std::vector<uint8_t>& body) {
  ByteReader in(body, "signature packet");
  m_version = in.u8();
  if (m_version == 2 || m_version == 3) {
    // RFC 4880 5.2.2: the hashed material is always five octets.
    if (in.u8() != 5) throw PGPException("malformed version 3 signature");
    m_signatureType = in.u8();
    m_creationTime = in.u32();
    m_keyID = in.u64();
    m_keyAlgorithm = in.u8();
    m_hashAlgorithm = in.u8();
  } else if (m_version == 4) {
    m_signatureType = in.u8();
    m_keyAlgorithm = in.u8();
    m_hashAlgorithm = in.u8();
    m_hashed = in.bytes(in.u16());
    m_unhashed = in.bytes(in.u16());
  } else {
    // The version octet is part of this copy, and the fields not yet read keep their defaults, so
    // the hash algorithm stays -1.
    m_rest = body;
    return;
  }
  const uint8_t* left = in.take(2);
  m_left16 = {left[0], left[1]};
  // With a count of 0 the loop does not run, and the undivided signature value falls to m_rest
  // below.
  for (int i = signatureMpiCount(m_keyAlgorithm); i > 0; --i) m_mpis.push_back(in.mpi());
  m_rest = in.rest();
}

std::vector<uint8_t> PGPSignature::encodeBody() const {
  if (m_version != 2 && m_version != 3 && m_version != 4) return m_rest;
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(m_version));
  if (m_version == 4) {
    out.push_back(static_cast<uint8_t>(m_signatureType));
    out.push_back(static_cast<uint8_t>(m_keyAlgorithm));
    out.push_back(static_cast<uint8_t>(m_hashAlgorithm));
    put16(out, m_hashed.size());
    out.insert(out.end(), m_hashed.begin(), m_hashed.end());
    put16(out, m_unhashed.size());
    out.insert(out.end(), m_unhashed.begin(), m_unhashed.end());
  } else {
    // The length of the hashed material: one octet of type and four of creation time. The
    // constructor accepts no other value.
    out.push_back(5);
    out.push_back(static_cast<uint8_t>(m_signatureType));
    put32(out, m_creationTime);
    put32(out, m_keyID >> 32);
    put32(out, m_keyID & 0xFFFFFFFF);
    out.push_back(static_cast<uint8_t>(m_keyAlgorithm));
    out.push_back(static_cast<uint8_t>(m_hashAlgorithm));
  }
  out.insert(out.end(), m_left16.begin(), m_left16.end());
  for (const auto& mpi : m_mpis) putMpi(out, mpi);
  out.insert(out.end(), m_rest.begin(), m_rest.end());
  return out;
}

std::vector<uint8_t> PGPSignature::getEncoded() const {
  const std::vector<uint8_t> body = encodeBody();
  std::vector<uint8_t> packet;
  // RFC 4880 4.2.1: old format, length type 0, 1 or 2 as the body needs.
  const uint8_t ctb = 0x80 | (kTagSignature << 2);
  // The low two bits of the first octet select the length field: a 300-octet body starts 89 01 2C,
  // a 200-octet one 88 C8.
  const uint64_t length = body.size();
  if (length <= 0xFF) {
    packet.push_back(ctb);
    packet.push_back(static_cast<uint8_t>(length));
  } else if (length <= 0xFFFF) {
    packet.push_back(ctb | 1);
    put16(packet, static_cast<size_t>(length));
  } else if (length <= 0xFFFFFFFF) {
    packet.push_back(ctb | 2);
    put32(packet, length);
  } else {
    throw PGPException("signature packet too long");
  }
  packet.insert(packet.end(), body.begin(), body.end());
  return packet;
}

void PGPSignature::encode(io::OutputStream& out) const {
  const std::vector<uint8_t> packet = getEncoded();
  out.write(packet.data(), packet.size());
}

}  // namespace ornavel::pgp::openpgp
