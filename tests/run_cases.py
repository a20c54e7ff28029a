#!/usr/bin/env python3
"""Runs the end-to-end case folders against the real binary.

usage: run_cases.py BINARY CASES_DIR [FILTER...]

Each folder under CASES_DIR is one case (tests/cases/README.md describes the files). The binary
runs with HOME at a temporary copy of the case's home, PGP_PASSPHRASE_FILE at a copy of its
passphrase file (unset without one), LC_ALL=C.UTF-8 and message.eml on standard input; a case
without message.eml gets a pipe that stays open and is never written, so a binary that reads
standard input there hangs until the time limit and the case fails. Prints one line per case
and ends with "N passed, N failed"; exits 1 when any case failed.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

TIMEOUT = 30  # seconds per case; the slowest key derivation takes well under one
KEYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "keys")
BOUNDARY = re.compile(rb"----=_Part_[0-9a-f]{32}")


def escape(data):
    return "".join(
        {0x0A: "\\n", 0x0D: "\\r", 0x09: "\\t", 0x5C: "\\\\"}.get(b, chr(b))
        if b in (0x0A, 0x0D, 0x09, 0x5C) or 0x20 <= b < 0x7F else "\\x%02x" % b
        for b in data)


def first_difference(expected, actual):
    n = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
             min(len(expected), len(actual)))
    lo = max(0, n - 30)
    return "first difference at byte %d of %d (expected %d): expected '%s' got '%s'" % (
        n, len(actual), len(expected), escape(expected[lo:n + 30]), escape(actual[lo:n + 30]))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def normalise_boundary(expected, actual):
    """@BOUNDARY@ in the expected output stands for the generated boundary: the actual output's
    first boundary text, which must then be the only one."""
    if b"@BOUNDARY@" not in expected:
        return actual, None
    found = set(BOUNDARY.findall(actual))
    if len(found) != 1:
        return actual, "expected one generated boundary, found %d" % len(found)
    return actual.replace(found.pop(), b"@BOUNDARY@"), None


def check_stderr(case, err):
    path = os.path.join(case, "expected.err")
    if not os.path.exists(path):
        return None if not err else "stderr not empty: '%s'" % escape(err[:200])
    rule = read(path)
    if rule.rstrip(b"\n") == b"stderr: empty":
        return None if not err else "stderr not empty: '%s'" % escape(err[:200])
    if rule.rstrip(b"\n") == b"stderr: nonempty":
        if not err:
            return "stderr empty, a failure line was expected"
        if not err.endswith(b"\n"):
            return "stderr does not end with a line end: '%s'" % escape(err[:200])
        return None
    if rule.rstrip(b"\n") == b"stderr: any":
        return None
    return None if err == rule else "stderr: " + first_difference(rule, err)


def run_case(binary, case):
    with tempfile.TemporaryDirectory(prefix="case-") as tmp:
        home = os.path.join(tmp, "home")
        if os.path.isdir(os.path.join(case, "home")):
            shutil.copytree(os.path.join(case, "home"), home)
        else:
            os.mkdir(home)
        if os.path.exists(os.path.join(case, "keyring")):
            name = read(os.path.join(case, "keyring")).decode().strip()
            os.makedirs(os.path.join(home, ".gnupg"), exist_ok=True)
            shutil.copyfile(os.path.join(KEYS, name), os.path.join(home, ".gnupg", "secring.gpg"))
        env = {k: v for k, v in os.environ.items() if k != "PGP_PASSPHRASE_FILE"}
        env["HOME"] = home
        env["LC_ALL"] = "C.UTF-8"
        if os.path.exists(os.path.join(case, "passphrase")):
            env["PGP_PASSPHRASE_FILE"] = os.path.join(tmp, "passphrase")
            shutil.copyfile(os.path.join(case, "passphrase"), env["PGP_PASSPHRASE_FILE"])
        # A cross-built binary runs through its emulator, e.g. "qemu-arm -cpu cortex-a8".
        args = shlex.split(os.environ.get("PGP_TEST_EMULATOR", "")) + [binary]
        if os.path.exists(os.path.join(case, "args")):
            args += read(os.path.join(case, "args")).decode().splitlines()

        message = os.path.join(case, "message.eml")
        unread_w = None
        if os.path.exists(message):
            stdin = open(message, "rb")
        else:
            stdin, unread_w = os.pipe()  # kept open and never written
        try:
            proc = subprocess.run(args, stdin=stdin, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env=env, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            return ["no end within %d s%s" % (TIMEOUT, "" if unread_w is None
                                              else " (it read standard input)")], False
        finally:
            if unread_w is None:
                stdin.close()
            else:
                os.close(stdin)
                os.close(unread_w)

    problems = []
    want = read(os.path.join(case, "expected.status")).strip()
    if str(proc.returncode).encode() != want:
        problems.append("status %d, expected %s" % (proc.returncode, want.decode()))
    pending = False
    out_path = os.path.join(case, "expected.out")
    if os.path.exists(out_path):
        expected = read(out_path)
        actual, problem = normalise_boundary(expected, proc.stdout)
        if problem:
            problems.append(problem)
        elif actual != expected:
            problems.append("stdout: " + first_difference(expected, actual))
    elif os.path.exists(out_path + ".pending"):
        pending = True
    elif proc.stdout:
        problems.append("stdout not empty: '%s'" % escape(proc.stdout[:200]))
    problem = check_stderr(case, proc.stderr)
    if problem:
        problems.append(problem)
    if problems and proc.stderr and not any(p.startswith("stderr") for p in problems):
        problems.append("stderr was '%s'" % escape(proc.stderr[:300]))
    return problems, pending


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    root = sys.argv[2]
    filters = sys.argv[3:]
    passed = failed = 0
    for name in sorted(os.listdir(root)):
        case = os.path.join(root, name)
        if not os.path.exists(os.path.join(case, "expected.status")):
            continue
        if filters and not any(f in name for f in filters):
            continue
        problems, pending = run_case(binary, case)
        if problems:
            failed += 1
            print("FAIL %s: %s" % (name, "; ".join(problems)))
        else:
            passed += 1
            print("ok   %s%s" % (name, " (output not yet fixed)" if pending else ""))
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
