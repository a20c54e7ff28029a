# shellcheck shell=bash disable=SC2154
# Shared by the delivery tests: a temporary home with the demo key ring, and the README's recipes.
# Sourced; expects $root (the source tree) and $bin (the filter) to be set.

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# readmeBlock FIRST-LINE: the indented README block that starts with FIRST-LINE, unindented.
readmeBlock() {
  awk -v first="    $1" '
    $0 == first { on = 1 }
    on && !/^    / { exit }
    on { print substr($0, 5) }
  ' "$root/README.md"
}

# makeHome DIR KEYRING FILTER: a home whose bin/ holds FILTER under the name the recipes call.
makeHome() {
  mkdir -p "$1/.gnupg" "$1/bin"
  cp "$2" "$1/.gnupg/secring.gpg"
  ln -s "$3" "$1/bin/pgp-mime-decrypt"
  chmod 700 "$1"
}

# onlyFile DIR: the one file delivered into the Maildir DIR (fails when there is not exactly one).
onlyFile() {
  local files=("$1"/new/*)
  if [ ${#files[@]} -ne 1 ] || [ ! -f "${files[0]}" ]; then
    echo "$1: expected one delivered message, found: ${files[*]}" >&2
    return 1
  fi
  echo "${files[0]}"
}

# A filter that writes the start of a message and then fails, as a failure part of the way through
# an unsigned body does.
partialFilter="$tmp/partial-filter"
cat > "$partialFilter" <<'SH'
#!/bin/sh
cat > /dev/null
printf 'Subject: partial\n\nthe first part of a bo'
exit 1
SH
chmod +x "$partialFilter"

plainMessage="$tmp/plain.eml"
cat > "$plainMessage" <<'MSG'
From: Alice Sender <alice@example.invalid>
To: Bob Recipient <bob@example.invalid>
Subject: Plain mail
MIME-Version: 1.0
Content-Type: text/plain; charset=us-ascii

Nothing to decrypt here.
MSG

# A key ring cut short: the filter fails on it with a failure line.
brokenRing="$tmp/broken.gpg"
head -c 100 "$root/examples/home/.gnupg/secring.gpg" > "$brokenRing"
