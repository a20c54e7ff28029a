#!/bin/bash
# Makes the OpenPGP fixtures of the test suite with real tools: GnuPG 1.4 (gpg1, package gnupg1),
# which writes secring.gpg natively, and GnuPG 2.2 (gpg), which exports binary secret keys and
# stubs. The suite never runs gpg and never makes keys: the files are committed.
#
#   tests/data/make-fixtures.sh keys       new key rings under keys/ (then run "messages" too)
#   tests/data/make-fixtures.sh messages   new messages under messages/ from the committed keys
#   tests/data/make-fixtures.sh all        both (the default)
#
# Every gpg call runs with a private temporary --homedir, removed at the end (its agent too).
# Keys and signatures carry fixed creation times (Creation-Date, --faked-system-time), but keys,
# session keys and random prefixes are random, so a new run gives new bytes of the same shape:
# run tests/cases/make-cases.py afterwards to bring the case folders in line.
#
# keys/NAME.gpg is a binary secret key ring, keys/NAME.pub the matching public keys;
# keys/README.md says what each holds. messages/NAME.gpg is a binary OpenPGP message,
# messages/NAME.eml the same data as a PGP/MIME message, messages/NAME.plain the plaintext gpg
# reports on decrypting it (messages/NAME.gpgerr instead when gpg refuses it).
# Pass phrase of every protected key: "secret".
set -Eeuo pipefail
cd "$(dirname "$0")"
data=$PWD
tools=(python3 "$data/fixture-tools.py")
what=${1:-all}

work=$(mktemp -d)
homes=()
cleanup() {
  for h in "${homes[@]}"; do gpgconf --homedir "$h" --kill gpg-agent 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "failed; gpg logs:" >&2; cat "$work"/gpg*.log >&2 2>/dev/null' ERR

newhome() { # newhome NAME: a fresh private homedir in $h
  h="$work/$1"
  mkdir -p "$h" && chmod 700 "$h"
  homes+=("$h")
}

# GnuPG 1.4 with quick (insecure) randomness: test keys only.
g1() { local home=$1; shift; gpg1 --homedir "$home" --batch --no-tty --quick-random "$@"; }
# GnuPG 2.2 with the pass phrase from the command line and a fixed clock.
g2() {
  local home=$1 pass=$2; shift 2
  gpg --homedir "$home" --batch --no-tty --pinentry-mode loopback --passphrase "$pass" \
    --trust-model always --faked-system-time 20250102T000000! "$@" 2>>"$work/gpg2.log"
}
fpr() { gpg --homedir "$1" --with-colons --list-keys 2>/dev/null | awk -F: '/^fpr/ { print $10; exit }'; }
subid() { gpg --homedir "$1" --with-colons --list-keys 2>/dev/null | awk -F: -v n="${2:-1}" '/^sub/ && ++i == n { print $5 }'; }

gen1() { # gen1 NAME PARAMETERS...: one gpg1 key in its own homedir; its secring.gpg is the ring
  local name=$1; shift
  local h; newhome "gen-$name"
  printf '%s\n' "$@" "Creation-Date: 20250101T000000" "Expire-Date: 0" "%commit" > "$h/params"
  g1 "$h" --s2k-cipher-algo CAST5 --s2k-digest-algo SHA1 --s2k-mode 3 --gen-key "$h/params" 2>>"$work/gpg1.log"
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
    keys/rsa-protected-aes.pub keys/rsa-second.pub keys/unsupported.pub > keys/all.pub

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
- `all.pub`: every public key above.
EOT
}

# ---------------------------------------------------------------------------------------------
make_messages() {
  echo "messages: not yet" >&2
}

case $what in
  keys) make_keys ;;
  messages) make_messages ;;
  all) make_keys; make_messages ;;
  *) echo "usage: $0 [keys|messages|all]" >&2; exit 2 ;;
esac
