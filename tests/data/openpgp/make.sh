#!/bin/bash
# Makes the fixtures of the OpenPGP layer's own tests with GnuPG 1.4 (gpg1) from the committed
# test keys under ../keys (pass phrase "secret" where protected). The suite never runs gpg:
# the files are committed. Every gpg call uses a private temporary --homedir.
#
#   signed-zip.gpg, signed-zlib.gpg, signed-bzip2.gpg, signed-none.gpg
#       "hello, world\n" signed by the RSA key (one-pass signature, literal data, signature),
#       compressed with ZIP, ZLIB, BZip2, or not at all
#   detached-v4.gpg   a detached version 4 signature (RSA, SHA-256)
#   detached-v3.gpg   a detached version 3 signature (RSA, SHA-1)
#   detached-dsa.gpg  a detached version 4 DSA signature (two MPIs)
#   rings/            copies of the shared test key rings (and rsa.pub) these tests read (see ../keys/README.md
#                     for what each holds), so that the key IDs the tests name stay put
set -Eeuo pipefail
cd "$(dirname "$0")"
keys=$PWD/../keys
work=$(mktemp -d)
trap 'status=$?; [ $status -eq 0 ] || cat "$work/gpg.log" >&2; rm -rf "$work"' EXIT

g1() { gpg1 --homedir "$work/home" --batch --no-tty --quiet "$@" 2>>"$work/gpg.log"; }
mkdir -m 700 "$work/home"
g1 --import "$keys/rsa.gpg" "$keys/dsa-elg.gpg"
rsa=F671EE1042630252
dsa=CF9B3F461CD5E913
printf 'hello, world\n' > "$work/plain"

mkdir -p rings
cp "$keys/rsa.pub" rings/
for ring in rsa dsa-elg rsa-protected rsa-protected-aes stub two-rings-same-id public-subkey many \
  armoured public-after-secret cut rsa-then-unsupported unsupported; do
  cp "$keys/$ring.gpg" rings/
done

sign() { # sign OUT ARGS...: signs the plaintext
  local out=$1; shift
  rm -f "$out"
  g1 --set-filename hello.txt -o "$out" "$@" "$work/plain"
}
sign signed-zip.gpg -u $rsa --compress-algo 1 -s
sign signed-zlib.gpg -u $rsa --compress-algo 2 -s
sign signed-bzip2.gpg -u $rsa --compress-algo 3 -s
sign signed-none.gpg -u $rsa --compress-algo 0 -s
sign detached-v4.gpg -u $rsa --digest-algo SHA256 -b
sign detached-v3.gpg -u $rsa --digest-algo SHA1 --force-v3-sigs -b
sign detached-dsa.gpg -u $dsa --digest-algo SHA1 -b
