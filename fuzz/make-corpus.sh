#!/bin/bash
# Makes the seed corpora under corpus/<target>/ from the test fixtures. The decrypted packet
# streams of the fixture messages come from GnuPG 2.2 (`--decrypt --unwrap`, with the test keys
# in a private temporary --homedir); the rest is copied, or put together here. The files are
# committed; rerun this after the fixtures change.
set -Eeuo pipefail
cd "$(dirname "$0")"
data=$PWD/../tests/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -rf corpus
mkdir -p corpus/{armor,packets,keyring,mime,decrypt}

# Key rings: every fixture ring and a few public keys (which the loader refuses).
for f in "$data"/keys/*.gpg; do cp "$f" corpus/keyring/; done
cp "$data"/keys/rsa.pub "$data"/keys/dsa-elg.pub corpus/keyring/

# Decrypted packet streams, as the filter unpacks them.
mkdir -m 700 "$work/home"
gpg --homedir "$work/home" --batch --quiet --import "$data"/keys/rsa.gpg "$data"/keys/dsa-elg.gpg \
  2>/dev/null
for m in compress-bzip2 compress-zip compress-zlib compress-none base64 multipart utf8 textmode \
  nonmime empty signed-sha256 signed-two-same signed-rsa-dsa signed-textmode; do
  gpg --homedir "$work/home" --batch --quiet --unwrap --decrypt -o "corpus/decrypt/$m" \
    "$data/messages/$m.gpg" 2>/dev/null
done
cp "$data"/openpgp/signed-*.gpg corpus/decrypt/

# Packet streams as they arrive (session keys and encrypted data) and as they are unpacked.
cp corpus/decrypt/* corpus/packets/
cp "$data"/openpgp/detached-*.gpg "$data"/keys/rsa.pub corpus/packets/
for m in cipher-aes nomdc-cast5 marker-one password-and-rsa ecdh-and-rsa elgamal; do
  cp "$data/messages/$m.gpg" corpus/packets/
done

# Armour: the encrypted parts of fixture messages, an armoured key ring, and CR LF line ends.
python3 - "$data" <<'PY'
import re, sys
data = sys.argv[1]
for m in ["cipher-aes", "marker-one", "utf8", "signed-sha256"]:
    text = open(f"{data}/messages/{m}.eml", "rb").read()
    block = re.search(rb"-----BEGIN PGP MESSAGE-----.*?-----END PGP MESSAGE-----\r?\n?", text, re.S)
    open(f"corpus/armor/{m}", "wb").write(block.group(0))
    if m == "utf8":
        open("corpus/armor/utf8-crlf", "wb").write(block.group(0).replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))
open("corpus/armor/armoured-key", "wb").write(open(f"{data}/keys/armoured.gpg", "rb").read())
PY

# MIME: incoming messages, decrypted entities, and the recognition cases' odd shapes.
for m in cipher-aes base64 multipart signed-sha256 nonmime empty; do
  cp "$data/messages/$m.eml" "corpus/mime/$m.eml"
done
for m in multipart base64 utf8 textmode nonmime; do cp "$data/messages/$m.plain" "corpus/mime/$m.plain"; done
for c in recognition-no-boundary-parameter recognition-preamble-no-close-delimiter \
  recognition-control-base64 recognition-encrypted-part-base64 recognition-control-version-folded \
  recognition-header-message-id-folded recognition-three-parts recognition-close-delimiter-first; do
  cp "$data/../cases/$c/message.eml" "corpus/mime/$c.eml"
done
du -sh corpus/*
