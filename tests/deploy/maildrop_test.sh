#!/bin/bash
# Runs the README's maildrop recipe through maildrop itself: what the filter opens arrives readable,
# everything else arrives exactly as it was sent, and a bare xfilter would defer the mail instead.
# Usage: maildrop_test.sh PATH-TO-pgp-mime-decrypt
set -euo pipefail
bin=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v maildrop > /dev/null; then
  echo "skipped: maildrop is not installed (scripts/setup installs it)"
  exit 0
fi
# shellcheck source=common.sh
source "$root/tests/deploy/common.sh"

recipe=$(readmeBlock 'if (/^Content-Type:.*multipart\/encrypted/)')
[ -n "$recipe" ] || { echo "FAIL: no maildrop recipe in README.md"; exit 1; }

# deliver NAME MESSAGE KEYRING FILTER [RECIPE]: runs maildrop on MESSAGE, prints its status and
# the delivered file. maildrop takes HOME and SHELL (which runs xfilter) from the password
# database, so the filter file sets them first.
deliver() {
  local dir="$tmp/$1" status=0
  makeHome "$dir/home" "$3" "$4"
  mkdir -p "$dir/Mail/new" "$dir/Mail/cur" "$dir/Mail/tmp"
  {
    echo "HOME=\"$dir/home\""
    echo "SHELL=\"/bin/sh\""
    echo "PATH=\"$dir/home/bin:/usr/bin:/bin\""
    echo "DEFAULT=\"$dir/Mail\""
    echo "${5:-$recipe}"
  } > "$dir/home/.mailfilter"
  chmod 600 "$dir/home/.mailfilter"
  maildrop "$dir/home/.mailfilter" < "$2" 2> "$dir/stderr" || status=$?
  echo "$status"
  ls "$dir/Mail/new"/* 2> /dev/null || true
}

# expect NAME OUTPUT-OF-deliver EXPECTED-FILE
expect() {
  local status file
  status=$(sed -n 1p <<< "$2")
  file=$(sed -n 2p <<< "$2")
  if [ "$status" != 0 ]; then
    fail "$1: maildrop exited with $status: $(cat "$tmp/$1/stderr")"
  elif [ -z "$file" ] || ! cmp -s "$file" "$3"; then
    fail "$1: delivered message (${file:-none}) differs from $3"
  fi
}

demoRing="$root/examples/home/.gnupg/secring.gpg"
encrypted="$root/examples/encrypted.eml"
mkdir -p "$tmp/expected/.gnupg" && cp "$demoRing" "$tmp/expected/.gnupg/secring.gpg"
HOME="$tmp/expected" "$bin" < "$encrypted" > "$tmp/expected.eml"

expect decrypted "$(deliver decrypted "$encrypted" "$demoRing" "$bin")" "$tmp/expected.eml"
expect plain "$(deliver plain "$plainMessage" "$demoRing" "$bin")" "$plainMessage"
other="$root/tests/data/messages/cipher-aes.eml"
expect other-key "$(deliver other-key "$other" "$demoRing" "$bin")" "$other"
expect failure "$(deliver failure "$encrypted" "$brokenRing" "$bin")" "$encrypted"
expect partial "$(deliver partial "$encrypted" "$demoRing" "$partialFilter")" "$encrypted"

# Why the recipe needs its exception block: a bare xfilter defers a declined message (EX_TEMPFAIL).
bare=$(deliver bare "$other" "$demoRing" "$bin" 'xfilter "pgp-mime-decrypt"')
[ "$bare" = 75 ] || fail "bare xfilter: expected status 75 and no delivery, got: $bare"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "maildrop: all delivery checks passed"
