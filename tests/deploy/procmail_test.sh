#!/bin/bash
# Runs the README's procmail recipe through procmail itself: what the filter opens arrives readable,
# everything else (declines, failures, a filter dying half-way) arrives exactly as it was sent.
# Usage: procmail_test.sh PATH-TO-pgp-mime-decrypt
set -euo pipefail
bin=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v procmail > /dev/null; then
  echo "skipped: procmail is not installed (scripts/setup installs it)"
  exit 0
fi
# shellcheck source=common.sh
source "$root/tests/deploy/common.sh"

recipe=$(readmeBlock ':0 fw')
[ -n "$recipe" ] || { echo "FAIL: no ':0 fw' recipe in README.md"; exit 1; }

# deliver NAME MESSAGE KEYRING FILTER: runs procmail on MESSAGE and prints the delivered file.
# procmail takes HOME and PATH from the password database, so the rcfile sets them first.
deliver() {
  local dir="$tmp/$1" status=0
  makeHome "$dir/home" "$3" "$4"
  {
    echo "HOME=$dir/home"
    echo "PATH=$dir/home/bin:/usr/bin:/bin"
    echo "DEFAULT=$dir/Mail/"
    echo "LOGFILE=$dir/procmail.log"
    echo "VERBOSE=on"
    echo "$recipe"
  } > "$dir/home/.procmailrc"
  chmod 600 "$dir/home/.procmailrc"
  procmail -m "$dir/home/.procmailrc" < "$2" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "procmail exited with $status" >&2
    return 1
  fi
  onlyFile "$dir/Mail"
}

# check NAME MESSAGE KEYRING FILTER EXPECTED-FILE: delivers MESSAGE and compares the result.
check() {
  local got
  if ! got=$(deliver "$1" "$2" "$3" "$4"); then
    fail "$1: not delivered"
  elif ! cmp -s "$got" "$5"; then
    fail "$1: delivered message differs from $5"
    diff <(head -20 "$5") <(head -20 "$got") || true
  fi
}

# expectLog NAME TEXT: procmail's log for the case holds TEXT.
expectLog() {
  grep -qF -- "$2" "$tmp/$1/procmail.log" || fail "$1: procmail's log lacks '$2'"
}

demoRing="$root/examples/home/.gnupg/secring.gpg"
encrypted="$root/examples/encrypted.eml"

# Opened: the delivered message is the filter's output, byte for byte.
mkdir -p "$tmp/expected/.gnupg" && cp "$demoRing" "$tmp/expected/.gnupg/secring.gpg"
HOME="$tmp/expected" "$bin" < "$encrypted" > "$tmp/expected.eml"
grep -q '^Content-Type: text/plain' "$tmp/expected.eml" || fail "the demo message did not decrypt"
check decrypted "$encrypted" "$demoRing" "$bin" "$tmp/expected.eml"

# Plain mail: the recipe's condition does not match, the filter never runs.
check plain "$plainMessage" "$demoRing" "$bin" "$plainMessage"
if grep -q 'Executing' "$tmp/plain/procmail.log"; then fail "plain: the filter ran on plain mail"; fi

# Encrypted to a key the ring lacks: a decline (status 1, nothing written); the original stays.
other="$root/tests/data/messages/cipher-aes.eml"
check other-key "$other" "$demoRing" "$bin" "$other"
expectLog other-key "Program failure (1)"
expectLog other-key "Rescue of unfiltered data succeeded"

# A real failure (a key ring cut short): the failure line lands in procmail's log.
check failure "$encrypted" "$brokenRing" "$bin" "$encrypted"
expectLog failure "Program failure (1)"
[ "$(grep -c -v '^procmail: \|^ *Subject: \|^ *Folder: ' "$tmp/failure/procmail.log")" -eq 1 ] ||
  fail "failure: expected the filter's one failure line in procmail's log"

# Part of a message on standard output, then status 1: procmail keeps the original all the same.
check partial "$encrypted" "$demoRing" "$partialFilter" "$encrypted"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; procmail logs:"
  for log in "$tmp"/*/procmail.log; do echo "== $log"; cat "$log"; done
  exit 1
fi
echo "procmail: all delivery checks passed"
