#!/bin/bash
# Hostile input against the real binary under a memory limit: decompression bombs, a message
# larger than memory, compressed data and multiparts nested past their limits. Every case must
# end with the expected status and standard error, within its time, and never with a signal.
#
#   run-hostile.sh BINARY
#
# Sanitizer builds reserve terabytes of address space, so `ulimit -v` cannot hold them: such a
# binary is skipped (status 77).
set -uo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
limit_kb=$((256 * 1024))  # far below what the bombs expand to, far above what a real message needs

if grep -q __asan_init "$bin"; then
  echo "SKIP: $bin is a sanitizer build"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.gnupg"
cp "$here/../data/keys/rsa.gpg" "$work/home/.gnupg/secring.gpg"

failures=0
# check NAME STATUS STDERR STDOUT: runs the binary on what the function `feed` writes; STDERR
# is the exact text expected, STDOUT "empty" or "output".
check() {
  local name=$1 want_status=$2 want_err=$3 want_out=$4 status
  feed | (
    ulimit -v "${case_limit_kb:-$limit_kb}"
    HOME="$work/home" exec timeout 120 "$bin" > "$work/out" 2> "$work/err"
  )
  status=${PIPESTATUS[1]}
  local err problem=""
  err=$(cat "$work/err")
  [ "$status" -eq "$want_status" ] || problem="status $status, expected $want_status"
  [ "$err" == "$want_err" ] || problem="$problem; standard error: $(head -c 400 "$work/err")"
  if [ "$want_out" == empty ]; then
    [ -s "$work/out" ] && problem="$problem; standard output not empty"
  else
    [ -s "$work/out" ] || problem="$problem; no output"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL $name: ${problem#; }"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

fixture() {
  feed() { cat "$here/data/$name.eml"; }
  local name=$1
  check "$@"
}

fixture bzip2-bomb 1 OutOfMemoryError empty
fixture zlib-bomb 1 OutOfMemoryError empty
fixture compressed-depth-16 0 "" output
fixture compressed-depth-17 1 "PGPException: compressed data nested too deeply" empty
fixture multipart-depth-100 0 "" output
fixture multipart-depth-101 1 "MessagingException: Multipart nested more than 100 levels deep" empty
fixture multipart-depth-100000 1 "MessagingException: Multipart nested more than 100 levels deep" \
  empty

# An ordinary message under a tight limit: the RSA operation's helper threads must not need
# more address space than the rest of the run.
feed() { cat "$here/../data/messages/cipher-aes.eml"; }
case_limit_kb=$((24 * 1024)) check tight-memory 0 "" output

# A message larger than the memory limit, on standard input.
feed() {
  printf 'Content-Type: multipart/encrypted; protocol="application/pgp-encrypted"; boundary=b\r\n\r\n'
  head -c $((limit_kb * 1024 + (64 << 20))) /dev/zero | tr '\0' 'a'
}
check huge-message 1 OutOfMemoryError empty

[ "$failures" -eq 0 ] || { echo "$failures hostile-input case(s) failed"; exit 1; }
