#!/usr/bin/env python3
"""Makes the hostile-input messages under data/ (committed; run again to remake them).

Each is a PGP/MIME message encrypted to the RSA subkey of ../data/keys/rsa.gpg (tag 1 with
PKCS#1 v1.5, tag 18 AES-128 with a correct modification detection code), whose plaintext is
built here. Needs only Python's standard library and the openssl command (for AES-CFB).

  bzip2-bomb.eml          BZip2 data that expands to a literal body of 1 GiB of zeros
  zlib-bomb.eml           ZLIB data three levels deep, each level after a one-pass signature
                          list, expanding to 1 GiB (one deflate layer gives at most ~1000:1)
  compressed-depth-16.eml compressed data nested 16 levels deep (the innermost holds text)
  compressed-depth-17.eml the same, 17 levels deep
  multipart-depth-N.eml   a text part inside N nested multiparts (N = 100, 101, 100000),
                          ZLIB compressed (twice, after a one-pass signature list, for 100000)
"""
import hashlib
import os
import runpy
import types
import subprocess
import zlib
import bz2

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")
# fixture-tools.py has a hyphen in its name, so it is loaded by path, not imported.
tools = types.SimpleNamespace(**runpy.run_path(os.path.join(DATA, "fixture-tools.py")))

GIB = 1 << 30
CHUNK = 1 << 24
MULTIPART_LIMIT = 100  # the MIME layer's nesting limit (kMaxNesting)


def packet(tag, body):
    """RFC 4880 4.2.2: new format; the 5-octet length for anything long."""
    n = len(body)
    if n < 192:
        head = bytes([n])
    elif n < 8384:
        n -= 192
        head = bytes([(n >> 8) + 192, n & 0xFF])
    else:
        head = b"\xff" + n.to_bytes(4, "big")
    return bytes([0xC0 | tag]) + head + body


def literal_header(length):
    """A literal data packet's header and prefix for a body of `length` octets ('b', no name,
    date 0)."""
    return bytes([0xCB, 0xFF]) + (length + 6).to_bytes(4, "big") + b"b\x00" + bytes(4)


def literal(data):
    return packet(11, b"b\x00" + bytes(4) + data)


def one_pass():
    # Version 3, binary signature, SHA-256, RSA, a key ID, last.
    return packet(4, bytes([3, 0, 8, 1]) + bytes.fromhex("641962C0DBA4D1B9") + b"\x01")


def compressed(algorithm, data):
    return packet(8, bytes([algorithm]) + data)


def zeros_literal(compressor):
    """A literal packet of 1 GiB of zeros through `compressor`, built a chunk at a time."""
    out = [compressor.compress(literal_header(GIB))]
    chunk = bytes(CHUNK)
    for _ in range(GIB // CHUNK):
        out.append(compressor.compress(chunk))
    out.append(compressor.flush())
    return b"".join(out)


def rsa_subkey():
    """The encryption subkey of rsa.pub: key ID, n, e."""
    data = open(os.path.join(DATA, "keys", "rsa.pub"), "rb").read()
    for start, tag, hlen, length in tools.packets(data):
        if tag != 14:
            continue
        body = data[start + hlen:start + hlen + length]
        assert body[0] == 4 and body[5] == 1
        pos, mpis = 6, []
        for _ in range(2):
            bits = int.from_bytes(body[pos:pos + 2], "big")
            size = (bits + 7) // 8
            mpis.append(int.from_bytes(body[pos + 2:pos + 2 + size], "big"))
            pos += 2 + size
        digest = hashlib.sha1(b"\x99" + len(body).to_bytes(2, "big") + body).digest()
        return digest[-8:], mpis[0], mpis[1]
    raise SystemExit("no public subkey in rsa.pub")


def mpi(value):
    size = (value.bit_length() + 7) // 8
    return value.bit_length().to_bytes(2, "big") + value.to_bytes(size, "big")


def encrypt(plaintext):
    key_id, n, e = rsa_subkey()
    session = os.urandom(16)
    checksum = sum(session) & 0xFFFF
    message = b"\x07" + session + checksum.to_bytes(2, "big")
    k = (n.bit_length() + 7) // 8
    padding = bytes(b % 255 + 1 for b in os.urandom(k - 3 - len(message)))  # RFC 4880 13.1.1
    m = int.from_bytes(b"\x00\x02" + padding + b"\x00" + message, "big")
    pkesk = packet(1, b"\x03" + key_id + b"\x01" + mpi(pow(m, e, n)))

    prefix = os.urandom(16)
    prefix += prefix[-2:]
    mdc_input = prefix + plaintext + b"\xd3\x14"
    clear = mdc_input + hashlib.sha1(mdc_input).digest()  # RFC 4880 5.13
    cipher = subprocess.run(
        ["openssl", "enc", "-aes-128-cfb", "-K", session.hex(), "-iv", "00" * 16],
        input=clear, stdout=subprocess.PIPE, check=True).stdout
    return pkesk + packet(18, b"\x01" + cipher)


def write(name, plaintext):
    path = os.path.join(HERE, "data", name)
    binary = path + ".gpg.tmp"
    open(binary, "wb").write(encrypt(plaintext))
    tools.cmd_eml(binary, name, "hostile input: " + name, path + ".eml")
    os.remove(binary)
    print(name, os.path.getsize(path + ".eml"))


def nested_multipart(depth):
    head, tail = [], []
    for level in range(depth):
        b = "b%d" % level
        head.append("Content-Type: multipart/mixed; boundary=\"%s\"\n\n--%s\n" % (b, b))
        tail.append("\n--%s--\n" % b)
    text = "".join(head) + "Content-Type: text/plain\n\nhello\n" + "".join(reversed(tail))
    return text.encode()


def main():
    os.makedirs(os.path.join(HERE, "data"), exist_ok=True)
    write("bzip2-bomb", compressed(3, zeros_literal(bz2.BZ2Compressor(9))))

    inner = compressed(2, zeros_literal(zlib.compressobj(9)))
    middle = compressed(2, zlib.compress(one_pass() + inner, 9))
    write("zlib-bomb", compressed(2, zlib.compress(one_pass() + middle, 9)))

    for depth in (16, 17):
        data = literal(b"Content-Type: text/plain\n\nnested\n")
        for _ in range(depth):
            data = compressed(2, zlib.compress(one_pass() + data, 9))
        write("compressed-depth-%d" % depth, data)

    for depth in (MULTIPART_LIMIT, MULTIPART_LIMIT + 1):
        write("multipart-depth-%d" % depth,
              compressed(2, zlib.compress(literal(nested_multipart(depth)), 9)))
    inner = compressed(2, zlib.compress(literal(nested_multipart(100000)), 9))
    write("multipart-depth-100000", compressed(2, zlib.compress(one_pass() + inner, 9)))


if __name__ == "__main__":
    main()
