#!/usr/bin/env python3
"""Checks of the real binary that the case folders cannot express:

- the decoded output, read by an independent MIME parser (Python's email package), carries the
  plaintext's content as GnuPG decrypts it;
- a standard output that refuses the bytes (a full device, a closed pipe) is a failure, never a
  reported success;
- a pass phrase file that cannot be read fails a message that is for us, and leaves a message
  that is not for us declined silently.

usage: binary_checks.py BINARY TESTS_DIR
"""
import email
import email.policy
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

BINARY, TESTS = sys.argv[1], sys.argv[2]
# A cross-built binary runs through its emulator, e.g. "qemu-arm -cpu cortex-a8".
COMMAND = shlex.split(os.environ.get("PGP_TEST_EMULATOR", "")) + [BINARY]
DATA = os.path.join(TESTS, "data")
results = []


def check(name, condition, detail=""):
    results.append(condition)
    print("%s %s%s" % ("ok  " if condition else "FAIL", name, "" if condition else ": " + detail))


def home_with(ring):
    home = tempfile.mkdtemp(prefix="pgp-checks-")
    os.makedirs(os.path.join(home, ".gnupg"))
    shutil.copy(os.path.join(DATA, "keys", ring), os.path.join(home, ".gnupg", "secring.gpg"))
    return home


def environment(home, passphrase_file=None):
    env = dict(os.environ, HOME=home, LC_ALL="C.UTF-8")
    env.pop("PGP_PASSPHRASE_FILE", None)
    if passphrase_file is not None:
        env["PGP_PASSPHRASE_FILE"] = passphrase_file
    return env


def message(name):
    return os.path.join(DATA, "messages", name + ".eml")


def run(name, ring="rsa.gpg", stdout=subprocess.PIPE, passphrase_file=None):
    home = home_with(ring)
    try:
        with open(message(name), "rb") as stdin:
            return subprocess.run(COMMAND, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                                  env=environment(home, passphrase_file), timeout=60)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def leaves(part):
    if part.is_multipart():
        for sub in part.get_payload():
            yield from leaves(sub)
    else:
        yield part.get_payload(decode=True) or b""


# Round trip: decode our output with an independent parser and compare with gpg's plaintext.
for name in ["compress-zlib", "utf8", "base64", "multipart", "large-zlib"]:
    result = run(name)
    plain = open(os.path.join(DATA, "messages", name + ".plain"), "rb").read()
    expected = email.message_from_bytes(plain, policy=email.policy.compat32)
    got = email.message_from_bytes(result.stdout, policy=email.policy.compat32)
    want = [leaf.replace(b"\r\n", b"\n") for leaf in leaves(expected)]
    have = [leaf.replace(b"\r\n", b"\n") for leaf in leaves(got)]
    check("round trip " + name, result.returncode == 0 and want == have,
          "status %d, %r != %r" % (result.returncode, have[:1], want[:1]))

# Standard output that does not take the bytes.
with open("/dev/full", "wb") as full:
    result = run("compress-zlib", stdout=full)
check("full device", result.returncode == 1 and result.stderr.startswith(b"IOException: write"),
      repr(result))

home = home_with("rsa.gpg")
try:
    with open(message("large-zlib"), "rb") as stdin:
        process = subprocess.Popen(COMMAND, stdin=stdin, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=environment(home))
        process.stdout.close()  # the reader goes away before the filter writes
        _, err = process.communicate(timeout=60)
    check("closed pipe", process.returncode == 1 and err.startswith(b"IOException: write"),
          "status %d, %r" % (process.returncode, err))
finally:
    shutil.rmtree(home, ignore_errors=True)

# A pass phrase file that cannot be read.
result = run("compress-zlib", passphrase_file="/nonexistent/passphrase")
check("unreadable pass phrase file fails", result.returncode == 1 and result.stdout == b""
      and result.stderr.startswith(b"IOException: /nonexistent/passphrase"), repr(result))
home = home_with("rsa.gpg")
try:
    result = subprocess.run(COMMAND, input=b"Subject: plain\r\n\r\nnot encrypted\r\n",
                            capture_output=True, env=environment(home, "/nonexistent/passphrase"),
                            timeout=60)
    check("unreadable pass phrase file, message not for us", result.returncode == 1
          and result.stdout == b"" and result.stderr == b"", repr(result))
finally:
    shutil.rmtree(home, ignore_errors=True)

passed = sum(results)
print("%d passed, %d failed" % (passed, len(results) - passed))
sys.exit(0 if passed == len(results) else 1)
