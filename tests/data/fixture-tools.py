#!/usr/bin/env python3
"""Small OpenPGP and MIME helpers for make-fixtures.sh (standard library only).

  packets FILE                        list the packets: offset, tag, header and body length
  public-subkeys SEC PUB OUT          SEC with every secret subkey (tag 7) replaced by the
                                      public subkey (tag 14) of the same body from PUB
  drop-subkey SEC KEYID OUT           SEC without the subkey KEYID (16 hex digits) and the
                                      packets after it up to the next key or user ID packet
  stub-subkeys SEC OUT                SEC with every secret subkey turned into a GnuPG stub
                                      (S2K usage 255, cipher 0, S2K type 101 "GNU" mode 1)
  cut FILE OUT                        FILE cut in the middle of its first secret subkey packet
  flip FILE OFFSET OUT                FILE with the byte at OFFSET (negative: from the end)
                                      inverted
  prepend-marker FILE N OUT           FILE after N marker packets (RFC 4880 5.8)
  pkesk-algorithm FILE ALGO OUT       FILE with the public-key algorithm of its first packet,
                                      a session key packet, set to ALGO
  swap-first-two FILE OUT             FILE with its first two packets in the other order
  armour FILE TYPE                    ASCII armour (RFC 4880 6.2) of FILE on standard output
  eml FILE ID SUBJECT OUT             FILE (binary OpenPGP message) wrapped as a PGP/MIME
                                      multipart/encrypted message (RFC 3156 section 4)
"""
import base64
import hashlib
import sys


def packets(data):
    """Yields (offset, tag, header_length, body_length) for each packet (no partial lengths:
    key rings never use them)."""
    pos = 0
    while pos < len(data):
        start = pos
        ctb = data[pos]
        if not ctb & 0x80:
            raise ValueError("bad packet tag at %d" % pos)
        if ctb & 0x40:  # RFC 4880 4.2.2: new format
            tag = ctb & 0x3F
            first = data[pos + 1]
            if first < 192:
                length, hlen = first, 2
            elif first < 224:
                length, hlen = ((first - 192) << 8) + data[pos + 2] + 192, 3
            elif first == 255:
                length, hlen = int.from_bytes(data[pos + 2:pos + 6], "big"), 6
            else:
                raise ValueError("partial length in key ring")
        else:  # RFC 4880 4.2.1: old format
            tag = (ctb >> 2) & 0x0F
            ltype = ctb & 3
            n = {0: 1, 1: 2, 2: 4}[ltype]
            length, hlen = int.from_bytes(data[pos + 1:pos + 1 + n], "big"), 1 + n
        yield start, tag, hlen, length
        pos = start + hlen + length


def header(tag, length):
    """An old-format header with a length field as GnuPG 1.4 writes it."""
    if length < 256:
        return bytes([0x80 | (tag << 2), length])
    if length < 65536:
        return bytes([0x81 | (tag << 2)]) + length.to_bytes(2, "big")
    return bytes([0x82 | (tag << 2)]) + length.to_bytes(4, "big")


def public_part_length(body):
    """Length of the public key part of a version 4 key packet body."""
    assert body[0] == 4, "version 4 keys only"
    algo = body[5]
    count = {1: 2, 2: 2, 3: 2, 16: 3, 20: 3, 17: 4}[algo]
    pos = 6
    for _ in range(count):
        bits = int.from_bytes(body[pos:pos + 2], "big")
        pos += 2 + (bits + 7) // 8
    return pos


def key_id(public_body):
    # RFC 4880 12.2: low 64 bits of SHA-1 over 0x99, two-octet length, public key body
    h = hashlib.sha1(b"\x99" + len(public_body).to_bytes(2, "big") + public_body).digest()
    return h[-8:].hex().upper()


def split(data):
    return [(tag, data[off:off + hl + bl], data[off + hl:off + hl + bl])
            for off, tag, hl, bl in packets(data)]


def cmd_packets(path):
    data = open(path, "rb").read()
    for off, tag, hl, bl in packets(data):
        extra = ""
        if tag in (5, 6, 7, 14):
            body = data[off + hl:off + hl + bl]
            extra = " keyid " + key_id(body[:public_part_length(body)])
        print("%6d tag %2d header %d body %d%s" % (off, tag, hl, bl, extra))


def cmd_public_subkeys(sec, pub, out):
    pubs = {}
    for tag, raw, body in split(open(pub, "rb").read()):
        if tag == 14:
            pubs[body] = raw
    result = b""
    for tag, raw, body in split(open(sec, "rb").read()):
        if tag == 7:
            raw = pubs[body[:public_part_length(body)]]
        result += raw
    open(out, "wb").write(result)


def cmd_drop_subkey(sec, keyid, out):
    result, dropping = b"", False
    for tag, raw, body in split(open(sec, "rb").read()):
        if tag in (5, 6, 7, 13, 14, 17):
            dropping = tag in (7, 14) and key_id(body[:public_part_length(body)]) == keyid.upper()
        if not dropping:
            result += raw
    open(out, "wb").write(result)


def cmd_stub_subkeys(sec, out):
    result = b""
    for tag, raw, body in split(open(sec, "rb").read()):
        if tag == 7:
            # GnuPG's stub: usage 255, cipher 0, S2K 101 with hash 0, "GNU", mode 1 (no secret)
            body = body[:public_part_length(body)] + b"\xff\x00\x65\x00GNU\x01"
            raw = header(7, len(body)) + body
        result += raw
    open(out, "wb").write(result)


def cmd_cut(path, out):
    data = open(path, "rb").read()
    for off, tag, hl, bl in packets(data):
        if tag == 7:
            open(out, "wb").write(data[:off + hl + bl // 2])
            return
    raise SystemExit("no secret subkey in " + path)


def cmd_flip(path, offset, out):
    data = bytearray(open(path, "rb").read())
    data[int(offset)] ^= 0xFF
    open(out, "wb").write(bytes(data))


def cmd_prepend_marker(path, count, out):
    marker = bytes([0x80 | (10 << 2), 3]) + b"PGP"
    open(out, "wb").write(marker * int(count) + open(path, "rb").read())


def cmd_pkesk_algorithm(path, algo, out):
    data = bytearray(open(path, "rb").read())
    off, tag, hl, bl = next(packets(data))
    assert tag == 1 and data[off + hl] == 3, "not a version 3 session key packet"
    data[off + hl + 9] = int(algo)  # version, 8-octet key ID, algorithm
    open(out, "wb").write(bytes(data))


def cmd_swap_first_two(path, out):
    data = open(path, "rb").read()
    it = packets(data)
    a, b = next(it), next(it)
    first, second = data[a[0]:b[0]], data[b[0]:b[0] + b[2] + b[3]]
    open(out, "wb").write(second + first + data[b[0] + b[2] + b[3]:])


def crc24(data):
    # RFC 4880 6.1
    crc = 0xB704CE
    for b in data:
        crc ^= b << 16
        for _ in range(8):
            crc <<= 1
            if crc & 0x1000000:
                crc ^= 0x1864CFB
    return crc & 0xFFFFFF


def armour(data, kind):
    b64 = base64.b64encode(data).decode()
    lines = ["-----BEGIN PGP %s-----" % kind, ""]
    lines += [b64[i:i + 64] for i in range(0, len(b64), 64)]
    lines.append("=" + base64.b64encode(crc24(data).to_bytes(3, "big")).decode())
    lines.append("-----END PGP %s-----" % kind)
    return "\n".join(lines) + "\n"


def cmd_armour(path, kind):
    sys.stdout.write(armour(open(path, "rb").read(), kind))


def cmd_eml(path, ident, subject, out):
    boundary = "pgp-" + hashlib.sha1(ident.encode()).hexdigest()[:20]
    text = (
        "From: Alice Sender <alice@example.invalid>\n"
        "To: Bob Recipient <bob@example.invalid>\n"
        "Subject: %s\n"
        "Date: Wed, 01 Jan 2025 12:00:00 +0000\n"
        "Message-ID: <%s@fixtures.example.invalid>\n"
        "MIME-Version: 1.0\n"
        "Content-Type: multipart/encrypted; protocol=\"application/pgp-encrypted\";\n"
        " boundary=\"%s\"\n"
        "\n"
        "This is an OpenPGP/MIME encrypted message (RFC 3156).\n"
        "--%s\n"
        "Content-Type: application/pgp-encrypted\n"
        "Content-Description: PGP/MIME version identification\n"
        "\n"
        "Version: 1\n"
        "\n"
        "--%s\n"
        "Content-Type: application/octet-stream; name=\"encrypted.asc\"\n"
        "Content-Description: OpenPGP encrypted message\n"
        "Content-Disposition: inline; filename=\"encrypted.asc\"\n"
        "\n"
        "%s"
        "\n"
        "--%s--\n"
    ) % (subject, ident, boundary, boundary, boundary,
         armour(open(path, "rb").read(), "MESSAGE"), boundary)
    open(out, "w", newline="\n").write(text)


COMMANDS = {
    "packets": (cmd_packets, 1),
    "public-subkeys": (cmd_public_subkeys, 3),
    "drop-subkey": (cmd_drop_subkey, 3),
    "stub-subkeys": (cmd_stub_subkeys, 2),
    "cut": (cmd_cut, 2),
    "flip": (cmd_flip, 3),
    "prepend-marker": (cmd_prepend_marker, 3),
    "pkesk-algorithm": (cmd_pkesk_algorithm, 3),
    "swap-first-two": (cmd_swap_first_two, 2),
    "armour": (cmd_armour, 2),
    "eml": (cmd_eml, 4),
}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS or \
            len(sys.argv) - 2 != COMMANDS[sys.argv[1]][1]:
        sys.exit(__doc__)
    COMMANDS[sys.argv[1]][0](*sys.argv[2:])
