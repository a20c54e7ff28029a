/*
 * Turns octets into armour text gathered in m_text. write() holds up to two octets in m_carry
 * until a group of three is whole, so the encoded text does not depend on how the data is divided
 * between calls, and m_crc runs over the raw octets. An empty m_type means that no header has been
 * made yet. The last group, the checksum and the tail come only from close().
 */
#include "openpgp/ArmoredOutputStream.h"

#include "io/Exception.h"
#include "openpgp/PacketTags.h"
#include "openpgp/Radix64.h"

namespace ornavel::pgp::openpgp {

namespace {

// RFC 4880 6.2 armour header lines, by the tag of the first packet.
const char* armourType(uint8_t ctb) {
  // A packet header has bit 7 set. With bit 6 set the tag is the low six bits, otherwise bits 5 to
  // 2: 0xC6 and 0x99 both give 6, a public key.
  if ((ctb & 0x80) == 0) return "PGP MESSAGE";
  const int tag = (ctb & 0x40) != 0 ? (ctb & 0x3F) : ((ctb >> 2) & 0x0F);
  switch (tag) {
    case kTagSignature:
      return "PGP SIGNATURE";
    case kTagPublicKey:
      return "PGP PUBLIC KEY BLOCK";
    case kTagSecretKey:
      return "PGP PRIVATE KEY BLOCK";
    default:
      return "PGP MESSAGE";
  }
}

}  // namespace

void ArmoredOutputStream::start(uint8_t firstOctet) {
  m_type = armourType(firstOctet);
  m_text += "-----BEGIN ";
  m_text += m_type;
  m_text += "-----\n\n";
}

void ArmoredOutputStream::encodeGroup(const uint8_t* g) {
  const char* a = Radix64::kAlphabet;
  const uint32_t v = (uint32_t{g[0]} << 16) | (uint32_t{g[1]} << 8) | g[2];
  const char chars[4] = {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], a[v & 63]};
  m_text.append(chars, 4);
  m_lineLength += 4;
  // Equality is enough: the length grows by 4 and kLineLength is a multiple of 4.
  if (m_lineLength == kLineLength) {
    m_text += '\n';
    m_lineLength = 0;
  }
}

void ArmoredOutputStream::write(const uint8_t* data, size_t length) {
  if (m_closed) throw io::IOException("armoured stream already closed");
  if (length == 0) return;
  if (m_type.empty()) start(data[0]);
  m_crc.update(data, length);
  size_t i = 0;
  while (m_carryLength != 0 && m_carryLength < 3 && i < length)
    m_carry[m_carryLength++] = data[i++];
  if (m_carryLength == 3) {
    encodeGroup(m_carry);
    m_carryLength = 0;
  }
  for (; length - i >= 3; i += 3) {
    encodeGroup(data + i);
    if (m_text.size() >= kFlushThreshold) {
      m_out.write(reinterpret_cast<const uint8_t*>(m_text.data()), m_text.size());
      m_text.clear();
    }
  }
  while (i < length) m_carry[m_carryLength++] = data[i++];
}

// Octets in m_carry stay behind, as encoding them now would put padding in the middle of the data.
void ArmoredOutputStream::flush() {
  if (!m_text.empty()) {
    m_out.write(reinterpret_cast<const uint8_t*>(m_text.data()), m_text.size());
    m_text.clear();
  }
  m_out.flush();
}

void ArmoredOutputStream::close() {
  if (m_closed) return;
  m_closed = true;
  if (m_type.empty()) return;
  const char* a = Radix64::kAlphabet;
  // One octet left gives two characters and "==", two give three and "=". A lone 0x4D yields
  // alphabet indexes 19 and 16.
  if (m_carryLength != 0) {
    const uint32_t v =
        (uint32_t{m_carry[0]} << 16) | (m_carryLength == 2 ? uint32_t{m_carry[1]} << 8 : 0);
    m_text += a[v >> 18];
    m_text += a[(v >> 12) & 63];
    m_text += m_carryLength == 2 ? a[(v >> 6) & 63] : '=';
    m_text += '=';
    m_lineLength += 4;
  }
  // After a full line encodeGroup() has already added the line end and reset the count, so no
  // empty line precedes the checksum.
  if (m_lineLength != 0) m_text += '\n';
  // RFC 4880 6.1: '=' and the radix-64 form of the CRC-24.
  const uint32_t crc = m_crc.value();
  m_text += '=';
  m_text += a[crc >> 18];
  m_text += a[(crc >> 12) & 63];
  m_text += a[(crc >> 6) & 63];
  m_text += a[crc & 63];
  m_text += "\n-----END ";
  m_text += m_type;
  m_text += "-----\n";
  flush();
}

}  // namespace ornavel::pgp::openpgp
