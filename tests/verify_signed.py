#!/usr/bin/env python3
"""Checks that signed results are usable by a mail reader: for plaintexts in canonical text form,
the written multipart/signed verifies with GnuPG (RFC 3156 section 5: the first part's bytes as
written, CR LF included, against the detached signature of the second part).

usage: verify_signed.py BINARY CASES_DIR KEYS_DIR CASE...
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile


def run_filter(binary, case_dir, keys_dir):
    home = tempfile.mkdtemp(prefix="pgp-verify-home-")
    try:
        os.makedirs(os.path.join(home, ".gnupg"))
        ring = open(os.path.join(case_dir, "keyring")).read().strip()
        shutil.copy(os.path.join(keys_dir, ring), os.path.join(home, ".gnupg", "secring.gpg"))
        env = dict(os.environ, HOME=home, LC_ALL="C.UTF-8")
        env.pop("PGP_PASSPHRASE_FILE", None)
        with open(os.path.join(case_dir, "message.eml"), "rb") as message:
            # A cross-built binary runs through its emulator, e.g. "qemu-arm -cpu cortex-a8".
            emulator = shlex.split(os.environ.get("PGP_TEST_EMULATOR", ""))
            result = subprocess.run(emulator + [binary], stdin=message, capture_output=True,
                                    env=env, timeout=60)
        if result.returncode != 0:
            raise AssertionError("filter failed: %r" % result.stderr)
        return result.stdout
    finally:
        shutil.rmtree(home, ignore_errors=True)


def split_signed(output):
    match = re.search(rb'boundary="([^"]+)"', output)
    if not match:
        raise AssertionError("no boundary in the output")
    delimiter = b"--" + match.group(1)
    head, _, body = output.partition(b"\r\n\r\n")
    if b"multipart/signed" not in head:
        raise AssertionError("not multipart/signed")
    pieces = body.split(delimiter)
    # "", first part, second part, "--\r\n"
    if len(pieces) != 4 or pieces[0] != b"" or pieces[3] != b"--\r\n":
        raise AssertionError("unexpected multipart layout")
    # Each part sits between the CR LF ending its delimiter line and the CR LF before the next.
    first = pieces[1][2:-2]
    second = pieces[2][2:-2]
    signature = second.partition(b"\r\n\r\n")[2]
    return first, signature


def verify(first, signature, keys_dir):
    gnupg = tempfile.mkdtemp(prefix="pgp-verify-gnupg-")
    try:
        os.chmod(gnupg, 0o700)
        base = ["gpg", "--homedir", gnupg, "--batch", "--quiet", "--no-auto-key-retrieve"]
        subprocess.run(base + ["--import", os.path.join(keys_dir, "all.pub")],
                       capture_output=True, check=True, timeout=60)
        with open(os.path.join(gnupg, "part"), "wb") as f:
            f.write(first)
        with open(os.path.join(gnupg, "part.sig"), "wb") as f:
            f.write(signature)
        result = subprocess.run(base + ["--status-fd", "1", "--verify",
                                        os.path.join(gnupg, "part.sig"),
                                        os.path.join(gnupg, "part")],
                                capture_output=True, timeout=60)
        if b"[GNUPG:] GOODSIG" not in result.stdout:
            raise AssertionError("gpg does not verify: %r" % (result.stdout + result.stderr))
    finally:
        subprocess.run(["gpgconf", "--homedir", gnupg, "--kill", "all"], capture_output=True)
        shutil.rmtree(gnupg, ignore_errors=True)


def main():
    binary, cases, keys = sys.argv[1:4]
    passed = failed = 0
    for name in sys.argv[4:]:
        try:
            first, signature = split_signed(run_filter(binary, os.path.join(cases, name), keys))
            verify(first, signature, keys)
            print("ok   %s" % name)
            passed += 1
        except (AssertionError, subprocess.SubprocessError, OSError) as failure:
            print("FAIL %s: %s" % (name, failure))
            failed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
