#!/bin/bash
# Makes the OpenPGP fixtures of the test suite with real tools: GnuPG 1.4 (gpg1, package gnupg1),
# which writes secring.gpg natively, and GnuPG 2.2 (gpg), which exports binary secret keys and
# stubs. The suite never runs gpg and never makes keys: the files are committed.
#
#   tests/data/make-fixtures.sh keys       new key rings under keys/ (then run "messages" too)
#   tests/data/make-fixtures.sh messages   new messages under messages/ from the committed keys
#   tests/data/make-fixtures.sh demo       the demo key ring and message under examples/
#   tests/data/make-fixtures.sh all        keys, messages and demo (the default)
#
# Every gpg call runs with a private temporary --homedir, removed at the end (its agent too).
# Keys carry fixed creation times (Creation-Date) and GnuPG 2.2 runs on a fixed clock, but keys,
# session keys and random prefixes are random, so a new run gives new bytes of the same shape:
# run tests/cases/make-cases.py afterwards to bring the case folders in line.
#
# keys/NAME.gpg is a binary secret key ring, keys/NAME.pub the matching public keys;
# keys/README.md says what each holds. messages/NAME.gpg is a binary OpenPGP message,
# messages/NAME.eml the same data as a PGP/MIME message, messages/NAME.plain the plaintext gpg
# reports on decrypting it (messages/NAME.gpgerr instead when gpg refuses it).
# messages/INDEX lists the gpg options of each message, messages/PACKETS its packets.
# Pass phrase of every protected key: "secret". Packet surgery (stubs, public subkeys, cut
# rings, markers, relabelled or reordered session key packets, an altered byte) is done by
# fixture-tools.py beside this script. GnuPG writes no DES (algorithm 6) data, no version 3 keys
# and no ElGamal entries of algorithm 20: those come from the packet-building test helper.
set -Eeuo pipefail
cd "$(dirname "$0")"
data=$PWD
tools=(python3 "$data/fixture-tools.py")
what=${1:-all}

work=$(mktemp -d)
homes=()
cleanup() {
  local status=$?
  if [ $status -ne 0 ]; then
    echo "$0: failed (status $status); gpg's messages:" >&2
    cat "$work"/gpg*.log >&2 2>/dev/null || true
  fi
  for h in "${homes[@]}"; do gpgconf --homedir "$h" --kill gpg-agent 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

newhome() { # newhome NAME: a fresh private homedir in $h
  h="$work/$1"
  mkdir -p "$h" && chmod 700 "$h"
  homes+=("$h")
}

# GnuPG 1.4 (keys made with quick, insecure randomness: test keys only).
g1() { local home=$1; shift; gpg1 --homedir "$home" --batch --no-tty "$@"; }
# GnuPG 2.2 with the pass phrase from the command line and a fixed clock.
g2() {
  local home=$1 pass=$2; shift 2
  gpg --homedir "$home" --batch --no-tty --pinentry-mode loopback --passphrase "$pass" \
    --trust-model always --faked-system-time 20250102T000000! "$@" 2>>"$work/gpg2.log"
}
fpr() { local home=$1; shift; gpg --homedir "$home" --with-colons --list-keys "$@" 2>/dev/null | awk -F: '/^fpr/ { print $10; exit }'; }
subid() { gpg --homedir "$1" --with-colons --list-keys 2>/dev/null | awk -F: -v n="${2:-1}" '/^sub/ && ++i == n { print $5 }'; }

gen1() { # gen1 NAME PARAMETERS...: one gpg1 key in its own homedir; its secring.gpg is the ring
  local name=$1; shift
  local h; newhome "gen-$name"
  printf '%s\n' "$@" "Creation-Date: 20250101T000000" "Expire-Date: 0" "%commit" > "$h/params"
  g1 "$h" --quick-random --s2k-cipher-algo CAST5 --s2k-digest-algo SHA1 --s2k-mode 3 --gen-key "$h/params" 2>>"$work/gpg1.log"
  cp "$h/secring.gpg" "keys/$name.gpg"
  g1 "$h" --export > "keys/$name.pub"
}

make_keys() {
  rm -rf keys && mkdir keys
  gen1 rsa "Key-Type: RSA" "Key-Length: 1024" "Subkey-Type: RSA" "Subkey-Length: 1024" \
    "Name-Real: Test RSA" "Name-Email: rsa@example.invalid"
  gen1 rsa-protected "Key-Type: RSA" "Key-Length: 1024" "Subkey-Type: RSA" "Subkey-Length: 1024" \
    "Name-Real: Test RSA protected" "Name-Email: rsa-protected@example.invalid" "Passphrase: secret"
  gen1 dsa-elg "Key-Type: DSA" "Key-Length: 1024" "Subkey-Type: ELG-E" "Subkey-Length: 1024" \
    "Name-Real: Test DSA ElGamal" "Name-Email: dsa-elg@example.invalid"
  gen1 sign-only "Key-Type: RSA" "Key-Length: 1024" "Key-Usage: sign" \
    "Name-Real: Test sign only" "Name-Email: sign-only@example.invalid"

  local h f
  # GnuPG 2.2 export of a protected key: AES-128, iterated and salted SHA-1, count 65011712.
  newhome gen-aes
  g2 "$h" secret --quick-gen-key 'Test RSA AES protected <rsa-aes@example.invalid>' rsa1024 sign,cert never
  f=$(fpr "$h")
  g2 "$h" secret --quick-add-key "$f" rsa1024 encr never
  g2 "$h" secret --export-secret-keys "$f" > keys/rsa-protected-aes.gpg
  g2 "$h" secret --export "$f" > keys/rsa-protected-aes.pub

  # A primary key that may encrypt, exported as a stub (--export-secret-subkeys); its
  # encryption subkey stays usable. stub-full.gpg is the whole key, for gpg to decrypt with.
  newhome gen-stub
  g2 "$h" '' --quick-gen-key 'Test Stub <stub@example.invalid>' rsa1024 cert,sign,encr never
  f=$(fpr "$h")
  g2 "$h" '' --quick-add-key "$f" rsa1024 encr never
  g2 "$h" '' --export-secret-subkeys "$f" > keys/stub.gpg
  g2 "$h" '' --export-secret-keys "$f" > keys/stub-full.gpg
  g2 "$h" '' --export "$f" > keys/stub.pub
  # The same key with its subkey a stub too: nothing of it opens anything.
  "${tools[@]}" stub-subkeys keys/stub.gpg keys/stub-all.gpg

  # The rsa key once more, with a second user ID and a new encryption subkey in place of the
  # first: two-rings-same-id.gpg holds the original, then this one (same primary key ID).
  newhome gen-second
  g2 "$h" '' --import keys/rsa.gpg
  f=$(fpr "$h")
  g2 "$h" '' --quick-add-uid "$f" 'Test RSA second <rsa-second@example.invalid>'
  g2 "$h" '' --quick-add-key "$f" rsa1024 encr never
  g2 "$h" '' --export-secret-keys "$f" > "$work/second.gpg"
  "${tools[@]}" drop-subkey "$work/second.gpg" "$(subid "$h" 1)" keys/rsa-second.gpg
  g2 "$h" '' --export "$f" > "$work/second.pub"
  "${tools[@]}" drop-subkey "$work/second.pub" "$(subid "$h" 1)" keys/rsa-second.pub
  cat keys/rsa.gpg keys/rsa-second.gpg > keys/two-rings-same-id.gpg

  # EdDSA primary key (algorithm 22) with an ECDH subkey (18): the library reads neither EdDSA
  # nor any other algorithm outside RSA, ElGamal, DSA, ECDH and ECDSA.
  newhome gen-ed
  g2 "$h" '' --quick-gen-key 'Test EdDSA <ed25519@example.invalid>' ed25519 sign,cert never
  f=$(fpr "$h")
  g2 "$h" '' --quick-add-key "$f" cv25519 encr never
  g2 "$h" '' --export-secret-keys "$f" > keys/unsupported.gpg
  g2 "$h" '' --export "$f" > keys/unsupported.pub
  cat keys/rsa.gpg keys/unsupported.gpg > keys/rsa-then-unsupported.gpg

  # Broken and odd rings, all from the rsa ring.
  cat keys/rsa.gpg keys/dsa-elg.pub > keys/public-after-secret.gpg
  "${tools[@]}" cut keys/rsa.gpg keys/cut.gpg
  newhome gen-armour
  g1 "$h" --import keys/rsa.gpg 2>/dev/null
  g1 "$h" --armor --export-secret-keys > keys/armoured.gpg
  "${tools[@]}" public-subkeys keys/rsa.gpg keys/rsa.pub keys/public-subkey.gpg
  : > keys/empty.gpg

  # Several keys in one file, for hidden recipients: keys that cannot open anything first.
  cat keys/sign-only.gpg keys/rsa-protected.gpg keys/stub.gpg keys/dsa-elg.gpg keys/rsa.gpg \
    > keys/many.gpg
  cat keys/rsa.pub keys/rsa-protected.pub keys/dsa-elg.pub keys/sign-only.pub keys/stub.pub \
    keys/rsa-protected-aes.pub keys/unsupported.pub > keys/all.pub

  describe_keys > keys/README.md
}

describe_keys() {
  local h; newhome describe
  cat <<'EOT'
# Test key rings

Made by ../make-fixtures.sh with GnuPG 1.4 and 2.2. NAME.gpg: binary secret key ring (the
filter's secring.gpg); NAME.pub: the public keys, for encrypting. Pass phrase of the protected
keys: `secret`. Key IDs below: primary, then subkeys (algorithm: 1 RSA, 16 ElGamal, 17 DSA,
18 ECDH, 22 EdDSA).

EOT
  local f
  for f in rsa rsa-protected rsa-protected-aes dsa-elg sign-only stub stub-full stub-all \
           rsa-second unsupported; do
    printf '## %s.gpg\n\n```\n' "$f"
    gpg --homedir "$h" --list-packets "keys/$f.gpg" 2>/dev/null |
      awk '/^:(secret|public)( sub)? key packet/ { kind = $0; extra = "" }
           /version [0-9], algo/ { algo = $4; sub(/,/, "", algo) }
           /S2K|protect count/ { sub(/^[ \t]+/, ""); extra = extra "\n    " $0 }
           /keyid:/ { print kind, $2, "algo", algo extra } /^:user ID/ { print }'
    printf '```\n\n'
  done
  cat <<'EOT'
## Rings made from those

- `two-rings-same-id.gpg`: rsa.gpg, then rsa-second.gpg: the same primary key ID twice; the
  second has a second user ID and another encryption subkey in place of rsa's subkey.
- `rsa-then-unsupported.gpg`: rsa.gpg, then unsupported.gpg (an EdDSA primary key).
- `public-after-secret.gpg`: rsa.gpg, then the public key dsa-elg.pub.
- `cut.gpg`: rsa.gpg cut in the middle of its secret subkey packet.
- `armoured.gpg`: the rsa key as an ASCII-armoured secret key block.
- `public-subkey.gpg`: rsa.gpg with its secret subkey packet replaced by the public subkey packet.
- `stub-all.gpg`: stub.gpg with its subkey turned into a GnuPG stub as well (S2K type 101).
- `empty.gpg`: no bytes.
- `many.gpg`: sign-only, rsa-protected, stub, dsa-elg, rsa, in this order.
- `all.pub`: every public key above but rsa-second.pub (whose primary key is rsa's).
EOT
}

# ---------------------------------------------------------------------------------------------
# Plaintexts. Each is what gpg encrypts (from standard input, so the literal packet has no file
# name) and, where gpg decrypts it, what it reports back (messages/NAME.plain).
make_plaintexts() {
  local p=$work/plain
  mkdir -p "$p"
  printf 'Content-Type: text/plain\n\nHello Bob,\n\nthis is the secret text of a test message. It has a few short lines,\nall of them plain ASCII, and it ends with a line break.\n\nAlice\n' > "$p/text"
  printf 'Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\nGr\xc3\xbc\xc3\x9fe aus K\xc3\xb6ln, caf\xc3\xa9 cr\xc3\xa8me.\nSecond line = end.\n' > "$p/utf8"
  printf 'Content-Type: multipart/mixed; boundary="inner-b"\n\nPreamble.\n--inner-b\nContent-Type: text/plain; charset=us-ascii\n\nFirst part.\n--inner-b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\nContent-Disposition: attachment; filename="data.bin"\n\nAAECAwQFBgcICQoLDA0ODw==\n--inner-b--\n' > "$p/multipart"
  printf 'Hello Bob,\n\nthis plaintext is not a MIME entity: its first line becomes a header.\n' > "$p/nonmime"
  : > "$p/empty"
  # 58 bytes 0x80 to 0xB9: written back in base64, one full line and one of four characters
  printf 'Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n%s\n' \
    "$(python3 -c 'import base64; print(base64.b64encode(bytes(range(0x80, 0xBA))).decode())')" > "$p/base64"
  printf 'Content-Type: text/plain; charset=us-ascii\n\nSigned text.\nSecond line.\n' > "$p/signed"
  # Canonical text (CR LF throughout): the signed result's first part is then the signed bytes.
  printf 'Content-Type: text/plain; charset=us-ascii\r\nContent-Description: canonical text\r\n\r\nSigned text in canonical form.\r\nSecond line.\r\n' > "$p/canonical"
  { printf 'Content-Type: text/plain\n\n'
    for i in $(seq 1 1100); do printf 'Line %04d of a long plaintext, well over 65536 bytes in all: 0123456789\n' "$i"; done
  } > "$p/large"
}

dec() { # dec FILE OPTIONS...: what gpg 2.2 decrypts from FILE with every secret key; stderr in $work/err
  local file=$1; shift
  gpg --homedir "$d2" --batch --no-tty --pinentry-mode loopback --passphrase secret \
    --faked-system-time 20250102T000000! "$@" --decrypt "$file" 2>"$work/err"
}

enc() { # enc NAME GPG-VERSION PLAINTEXT ARGS...: messages/NAME.gpg from plaintext by gpg1 or gpg2
  local name=$1 version=$2 plain=$3; shift 3
  if [ "$version" = 1 ]; then
    g1 "$e1" --always-trust --passphrase secret "$@" < "$work/plain/$plain" > "messages/$name.gpg" 2>>"$work/gpg1.log"
  else
    g2 "$e2" secret "$@" < "$work/plain/$plain" > "messages/$name.gpg"
  fi
  "${tools[@]}" eml "messages/$name.gpg" "$name" "Test message $name" "messages/$name.eml"
  # What gpg reports: the plaintext, or its complaint when it refuses the message.
  # (A message whose signature gpg rejects keeps its plaintext beside the complaint.)
  if ! dec "messages/$name.gpg" --ignore-mdc-error > "messages/$name.plain"; then
    [ -s "messages/$name.plain" ] || rm -f "messages/$name.plain"
    grep -v -e '^gpg: WARNING: running with faked' "$work/err" > "messages/$name.gpgerr" || true
  fi
  printf '%s\t%s\n' "$name" "$*" >> messages/INDEX
}

make_messages() {
  rm -rf messages && mkdir messages
  make_plaintexts
  newhome enc1; e1=$h
  newhome enc2; e2=$h
  newhome dec2; d2=$h
  # gpg1 reads no EdDSA key: that import fails in part.
  g1 "$e1" --import keys/all.pub 2>>"$work/gpg1.log" || true
  g1 "$e1" --import keys/rsa.gpg keys/dsa-elg.gpg keys/sign-only.gpg 2>>"$work/gpg1.log"
  g2 "$e2" '' --import keys/all.pub keys/rsa.gpg keys/dsa-elg.gpg keys/sign-only.gpg
  local k
  for k in rsa rsa-protected rsa-protected-aes dsa-elg sign-only stub-full rsa-second; do
    g2 "$d2" secret --import "keys/$k.gpg"
  done
  : > messages/INDEX

  local rsa=rsa@example.invalid elg=dsa-elg@example.invalid stub=stub@example.invalid
  local stubprim; stubprim=$(fpr "$e2" "$stub")
  local stubsub; stubsub=$(gpg --homedir "$e2" --with-colons --list-keys "$stub" | awk -F: '/^sub/ { print $5; exit }')

  # Every cipher, integrity protected (tag 18), no compression, RSA subkey.
  local c
  for c in 3DES CAST5 BLOWFISH AES AES192 AES256 TWOFISH; do
    enc "cipher-${c,,}" 2 text -e -r $rsa --cipher-algo $c --compress-algo none
  done
  # Every cipher without integrity protection (tag 9), GnuPG 1.4.
  for c in 3DES CAST5 BLOWFISH AES AES192 AES256 TWOFISH; do
    enc "nomdc-${c,,}" 1 text -e -r $rsa --cipher-algo $c --disable-mdc --compress-algo none
  done
  enc gpg1-mdc-cast5 1 text -e -r $rsa --cipher-algo CAST5 --force-mdc
  # Every compression.
  for c in none zip zlib bzip2; do
    enc "compress-$c" 2 text -e -r $rsa --cipher-algo AES --compress-algo $c
  done
  # ElGamal recipients, a primary key as recipient, hidden and several recipients.
  enc elgamal 1 text -e -r $elg --cipher-algo CAST5
  enc elgamal-gpg2 2 text -e -r $elg --cipher-algo AES256
  enc stub-primary 2 text -e -r "$stubprim!"
  enc stub-subkey 2 text -e -r "$stubsub!"
  enc hidden-rsa 2 text -e -R $rsa
  enc hidden-elgamal 1 text -e --throw-keyids -r $elg
  enc hidden-rsa-protected 2 text -e -R rsa-protected@example.invalid
  enc two-recipients 2 text -e -r $elg -r $rsa
  enc ecdh-and-rsa 2 text -e -r ed25519@example.invalid -r $rsa
  enc ecdh-only 2 text -e -r ed25519@example.invalid
  enc protected-and-rsa 2 text -e -r rsa-protected@example.invalid -r $rsa
  enc rsa-and-protected 2 text -e -r $rsa -r rsa-protected@example.invalid
  enc hidden-and-named 2 text -e -R $elg -r $rsa
  local e2main=$e2
  newhome enc-second; e2=$h
  g2 "$e2" '' --import keys/rsa-second.pub
  enc second-subkey 2 text -e -r rsa-second@example.invalid
  e2=$e2main
  # Protected keys (pass phrase "secret").
  enc protected-cast5 2 text -e -r rsa-protected@example.invalid
  enc protected-aes 2 text -e -r rsa-aes@example.invalid
  # Password entries beside a public-key entry.
  enc password-and-rsa 1 text --symmetric --encrypt -r $rsa --cipher-algo AES
  enc password-and-rsa-gpg2 2 text -c -e -r $rsa
  enc password-only 2 text -c
  enc password-and-hidden 2 text -c -e -R $rsa
  # Signed and encrypted, one-pass form.
  for c in SHA1 SHA256 SHA512; do
    enc "signed-${c,,}" 2 signed -s -e -u $rsa -r $rsa --digest-algo $c
  done
  enc signed-md5 1 signed -s -e -u $rsa -r $rsa --digest-algo MD5
  enc signed-ripemd160 2 signed -s -e -u $elg -r $rsa --digest-algo RIPEMD160
  enc signed-two-same 2 signed -s -e -u $rsa -u sign-only@example.invalid -r $rsa --digest-algo SHA256
  # GnuPG picks one digest for every signer of a message (here SHA-1, as DSA 1024 needs it):
  # signers with different digests come from the packet-building test helper.
  enc signed-rsa-dsa 1 signed -s -e -u $rsa -u $elg -r $rsa --personal-digest-preferences SHA256
  enc signed-textmode 1 signed -s -e -t -u $rsa -r $rsa --digest-algo SHA256
  enc signed-canonical 2 canonical -s -e -u $rsa -r $rsa --digest-algo SHA256
  # Plaintexts of other shapes.
  enc utf8 2 utf8 -e -r $rsa
  enc multipart 2 multipart -e -r $rsa
  enc nonmime 2 nonmime -e -r $rsa
  enc empty 2 empty -e -r $rsa
  enc base64 2 base64 -e -r $rsa
  enc textmode 1 text -e -t -r $rsa
  enc large-zlib 2 large -e -r $rsa --compress-algo zlib
  enc large-none 2 large -e -r $rsa --compress-algo none
  # One byte of the literal body altered, well before the modification detection code.
  "${tools[@]}" flip messages/compress-none.gpg -80 messages/altered-mdc.gpg
  "${tools[@]}" eml messages/altered-mdc.gpg altered-mdc "Test message altered-mdc" messages/altered-mdc.eml
  dec messages/altered-mdc.gpg > /dev/null && exit 1
  grep -v -e '^gpg: WARNING: running with faked' "$work/err" > messages/altered-mdc.gpgerr || true
  printf 'altered-mdc\tcompress-none.gpg with its 80th byte from the end inverted\n' >> messages/INDEX
  # Marker packets (RFC 4880 5.8) in front of the data, and a session key packet relabelled DSA.
  "${tools[@]}" prepend-marker messages/compress-zlib.gpg 1 messages/marker-one.gpg
  "${tools[@]}" prepend-marker messages/compress-zlib.gpg 2 messages/marker-two.gpg
  "${tools[@]}" pkesk-algorithm messages/compress-zlib.gpg 17 messages/pkesk-dsa.gpg
  "${tools[@]}" swap-first-two messages/password-and-rsa.gpg messages/password-first.gpg
  for c in marker-one marker-two pkesk-dsa password-first; do
    "${tools[@]}" eml "messages/$c.gpg" "$c" "Test message $c" "messages/$c.eml"
    printf '%s\tchanged by fixture-tools.py (see make-fixtures.sh)\n' "$c" >> messages/INDEX
  done

  # Packet listing of every message, for reading.
  for c in messages/*.gpg; do
    printf '== %s\n' "${c#messages/}"
    gpg --homedir "$d2" --batch --pinentry-mode loopback --passphrase secret --list-packets "$c" 2>&1 |
      grep -E '^(:|#|gpg: (encrypted|public key|AES|CAST|.*encrypted data))' | grep -v 'gpg: encrypted with' || true
  done > messages/PACKETS
}

# The demo: an unprotected RSA key and a friendly message encrypted to it.
make_demo() {
  local ex=../../examples
  mkdir -p "$ex/home/.gnupg"
  gen1 demo "Key-Type: RSA" "Key-Length: 2048" "Subkey-Type: RSA" "Subkey-Length: 2048" \
    "Name-Real: Demo User" "Name-Email: demo@example.invalid"
  mv keys/demo.gpg "$ex/home/.gnupg/secring.gpg"
  newhome demo-enc
  g2 "$h" '' --import keys/demo.pub
  rm keys/demo.pub
  printf 'Content-Type: text/plain; charset=us-ascii\n\nHello,\n\nif you can read this, pgp-mime-decrypt opened the encrypted demo message\nwith the demo key ring in examples/home/.gnupg/secring.gpg.\n\nHave a nice day!\n' |
    g2 "$h" '' -e -r demo@example.invalid > "$work/demo.gpg"
  "${tools[@]}" eml "$work/demo.gpg" demo "A demo of pgp-mime-decrypt" "$ex/encrypted.eml"
}

case $what in
  keys) make_keys ;;
  messages) make_messages ;;
  demo) make_demo ;;
  all) make_keys; make_messages; make_demo ;;
  *) echo "usage: $0 [keys|messages|demo|all]" >&2; exit 2 ;;
esac
