#!/bin/sh
# Makes the fixtures of the crypto tests with GnuPG 1.4 (gpg1) and 2.2 (gpg), each run in a
# private temporary home. Pass phrase of every protected key: "secret".
#
#   keys-gpg1.gpg   secret keys (secring.gpg format), one per protection variant (see below)
#   keys-gpg2.gpg   a GnuPG 2.2 RSA key exported in OpenPGP form (AES-128, iterated SHA-1)
#   msg-*.gpg       binary messages (uncompressed) holding the literal text "crypto fixture\n"
#   keys.txt        the packet listing of the key files, and which key each message names
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g1="gpg1 --homedir $work/g1 --batch --quiet --no-tty --quick-random"
g2="gpg --homedir $work/g2 --batch --quiet --no-tty --pinentry-mode loopback --passphrase secret"
mkdir -m 700 "$work/g1" "$work/g2"
cd "$work"
printf 'crypto fixture\n' > plain.txt

# name, primary type, subkey type, then protection options
genkey() {
  name=$1; ptype=$2; stype=$3; shift 3
  cat > params <<PARAMS
Key-Type: $ptype
Key-Length: 1024
Subkey-Type: $stype
Subkey-Length: 1024
Name-Real: crypto $name
Name-Email: $name@example.invalid
Passphrase: secret
%commit
PARAMS
  $g1 "$@" --gen-key params 2>/dev/null
}
genkey default RSA RSA                                      # gpg1 defaults: AES-128, iterated SHA-1, SHA-1 check
genkey aes256 RSA RSA --s2k-cipher-algo AES256 --s2k-digest-algo SHA256 --s2k-mode 1
genkey 3des RSA RSA --s2k-cipher-algo 3DES --s2k-digest-algo MD5 --s2k-mode 0 --simple-sk-checksum
genkey twofish RSA RSA --s2k-cipher-algo TWOFISH --s2k-digest-algo RIPEMD160 --s2k-mode 3
genkey blowfish RSA RSA --s2k-cipher-algo BLOWFISH --s2k-digest-algo SHA512
genkey aes192 RSA RSA --s2k-cipher-algo AES192 --s2k-digest-algo SHA384 --simple-sk-checksum
genkey cast5 RSA RSA --s2k-cipher-algo CAST5 --s2k-digest-algo SHA224
genkey elg DSA ELG-E
cp g1/secring.gpg "$here/keys-gpg1.gpg"

cat > params2 <<PARAMS
Key-Type: RSA
Key-Length: 1024
Subkey-Type: RSA
Subkey-Length: 1024
Name-Real: crypto gpg2
Name-Email: gpg2@example.invalid
Passphrase: secret
%commit
PARAMS
$g2 --gen-key params2 2>/dev/null
$g2 --export-secret-keys > "$here/keys-gpg2.gpg"

rm -f "$here"/msg-*.gpg
for cipher in 3DES CAST5 BLOWFISH AES AES192 AES256 TWOFISH; do
  lower=$(echo $cipher | tr A-Z a-z)
  $g1 --trust-model always -z 0 -r default@example.invalid --cipher-algo $cipher --force-mdc \
    -o "$here/msg-$lower-mdc.gpg" -e plain.txt 2>/dev/null
  $g1 --trust-model always -z 0 -r default@example.invalid --cipher-algo $cipher --disable-mdc \
    -o "$here/msg-$lower-nomdc.gpg" -e plain.txt 2>/dev/null
done
$g1 --trust-model always -z 0 -r elg@example.invalid --cipher-algo AES256 --force-mdc \
  -o "$here/msg-elg-aes256-mdc.gpg" -e plain.txt
$g1 --trust-model always -z 0 -r elg@example.invalid --cipher-algo CAST5 --disable-mdc \
  -o "$here/msg-elg-cast5-nomdc.gpg" -e plain.txt
for name in aes256 3des twofish blowfish aes192 cast5; do
  $g1 --trust-model always -z 0 -r $name@example.invalid -o "$here/msg-to-$name.gpg" -e plain.txt
done
$g2 --trust-model always -z 0 -r gpg2@example.invalid -o "$here/msg-gpg2.gpg" -e plain.txt

{
  echo "# keys-gpg1.gpg"; gpg1 --homedir g1 --list-packets "$here/keys-gpg1.gpg" |
    grep -E '^:|S2K|protect|checksum' ;
  echo "# keys-gpg2.gpg"; gpg1 --homedir g1 --list-packets "$here/keys-gpg2.gpg" |
    grep -E '^:|S2K|protect|checksum' ;
  for m in "$here"/msg-*.gpg; do
    echo "# $(basename "$m")"; gpg1 --homedir g1 --list-packets "$m" 2>/dev/null | grep -E '^:' ;
  done
} > "$here/keys.txt" 2>/dev/null
