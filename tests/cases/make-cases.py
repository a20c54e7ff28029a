#!/usr/bin/env python3
"""Writes the end-to-end case folders of this directory from the table below and the messages
that tests/data/make-fixtures.sh made. Run it again after new fixtures; it rewrites every folder
it owns (those named in the table) and leaves others alone.

Expected outputs are derived here from the rules for the unsigned result where they are simple
(text/plain in 7bit, quoted-printable or base64, multipart content, the header places): the
incoming headers in their places, Content-Type where the first incoming one stood,
Content-Transfer-Encoding in place of the first incoming one or appended, MIME-Version in place
or appended last, Message-ID rewritten with one blank, other Content-* headers gone. Where the
result is not derived here (signed results, line-end conversions), the folder gets
expected.out.pending instead and only the status and standard error are checked.
"""
import base64
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")
MESSAGES = os.path.join(DATA, "messages")
sys.path.insert(0, DATA)
tools = __import__("fixture-tools")

CRLF = b"\r\n"


# --- the header-block rule, for LF-ended input -------------------------------------------------
def header_block(data):
    """(entries, body): entries as [name, text] with continuation lines joined by CR LF."""
    entries, pos = [], 0
    while pos < len(data):
        end = data.find(b"\n", pos)
        line, nxt = (data[pos:], len(data)) if end < 0 else (data[pos:end], end + 1)
        if line.endswith(b"\r"):
            line = line[:-1]
        if line == b"":
            return entries, data[nxt:]
        if line[:1] in (b" ", b"\t") and entries:
            entries[-1][1] += CRLF + line
        else:
            name = line.split(b":", 1)[0].strip() if b":" in line else line
            entries.append([name, line])
        pos = nxt
    return entries, b""


def value(text):
    return text.split(b":", 1)[1].lstrip(b" \t\r\n") if b":" in text else b""


def first(entries, name):
    return next((e for e in entries if e[0].lower() == name.lower() and e[1] is not None), None)


def set_header(entries, name, val):
    """The header-list rule: the first entry of the name gets the value in place, later ones
    leave, and without one an entry is appended."""
    found = False
    for e in list(entries):
        if e[0].lower() != name.lower():
            continue
        if found:
            entries.remove(e)
            continue
        found = True
        if e[1] is not None and b":" in e[1]:
            e[1] = e[1].split(b":", 1)[0] + b": " + val
        else:
            e[0], e[1] = name, name + b": " + val
    if not found:
        entries.append([name, name + b": " + val])


# --- content and encodings ---------------------------------------------------------------------
def is_ascii(b):
    return 0x20 <= b <= 0x7E or b in (0x0D, 0x0A, 0x09)


def choose_encoding(content, text):
    ascii_count = sum(1 for b in content if is_ascii(b))
    other = len(content) - ascii_count
    long_line = any(len(l) > 998 for l in content.replace(b"\r", b"\n").split(b"\n"))
    if other == 0:
        return "7bit" if not long_line else ("quoted-printable" if text else "base64")
    if other < ascii_count and text:
        return "quoted-printable"
    return "base64"


def b64(content):
    enc = base64.b64encode(content)
    lines = [enc[i:i + 76] for i in range(0, len(enc), 76)]
    out = CRLF.join(lines)
    return out + (CRLF if lines and len(lines[-1]) == 76 else b"")


def qp(content):
    out, line = [], b""
    lines = content.replace(b"\r\n", b"\n").replace(b"\r", b"\n").split(b"\n")
    for i, raw in enumerate(lines):
        last_line = i == len(lines) - 1
        line = b""
        for j, b in enumerate(raw):
            at_end = j == len(raw) - 1
            if b == 0x3D or b > 0x7E or (b < 0x20) or (b == 0x20 and at_end):
                piece = b"=%02X" % b
            else:
                piece = bytes([b])
            if len(line) + len(piece) > 75:
                out.append(line + b"=" + CRLF)
                line = b""
            line += piece
        out.append(line + (b"" if last_line else CRLF))
    return b"".join(out)


def derive(eml, plaintext):
    """The exact unsigned result, or None where this script does not derive it."""
    entries, _ = header_block(eml)
    msgid = first(entries, b"Message-ID")
    saved = value(msgid[1]) if msgid else None
    for e in entries:
        if e[0].lower().startswith(b"content-"):
            e[1] = None
    ent_headers, body = header_block(plaintext)
    ct = first(ent_headers, b"Content-Type")
    t = value(ct[1]) if ct else b"text/plain"
    cte = first(ent_headers, b"Content-Transfer-Encoding")
    cte = value(cte[1]).split(b";")[0].strip().lower() if cte else b""
    kind = t.split(b";")[0].strip().lower()
    if saved is not None:
        set_header(entries, b"Message-ID", saved)
    if kind.startswith(b"multipart/") or kind == b"message/rfc822":
        content, enc = body, None
    elif kind.startswith(b"text/") or kind == b"application/octet-stream":
        if cte == b"base64":
            content = base64.b64decode(body)
        elif cte in (b"", b"7bit", b"8bit"):
            content = body
        else:
            return None
        enc = choose_encoding(content, kind.startswith(b"text/"))
    else:
        return None
    if enc:
        set_header(entries, b"Content-Transfer-Encoding", enc.encode())
    if kind.startswith(b"text/") and b"charset" not in t.lower():
        if t.strip().lower() != b"text/plain":
            return None  # rewritten parameter lists are not derived here
        t = b"text/plain; charset=" + (b"us-ascii" if enc == "7bit" else b"UTF-8")
    set_header(entries, b"Content-Type", t)
    set_header(entries, b"MIME-Version", b"1.0")
    head = b"".join(e[1] + CRLF for e in entries if e[1] is not None) + CRLF
    if enc is None or enc == "7bit":
        return head + content
    return head + (b64(content) if enc == "base64" else qp(content))


# --- recognition envelopes ---------------------------------------------------------------------
def armour_of(name):
    return tools.armour(open(os.path.join(MESSAGES, name + ".gpg"), "rb").read(), "MESSAGE")


CTRL = "Content-Type: application/pgp-encrypted\n\nVersion: 1\n"


def enc_part(armour, headers="Content-Type: application/octet-stream\n"):
    return headers + "\n" + armour


def envelope(ident, parts, ctype='multipart/encrypted; protocol="application/pgp-encrypted";\n'
             ' boundary="b1"', boundary="b1", extra_headers=None, preamble="",
             close=True, headers=None):
    if headers is None:
        headers = ["From: Alice Sender <alice@example.invalid>",
                   "To: Bob Recipient <bob@example.invalid>",
                   "Subject: Recognition case %s" % ident,
                   "Date: Wed, 01 Jan 2025 12:00:00 +0000",
                   "Message-ID: <%s@cases.example.invalid>" % ident,
                   "MIME-Version: 1.0"]
        if ctype is not None:
            headers.append("Content-Type: " + ctype)
    headers = headers + (extra_headers or [])
    body = preamble
    for p in parts:
        body += "--%s\n%s\n" % (boundary, p)
    if close:
        body += "--%s--\n" % boundary
    return ("\n".join(headers) + "\n\n" + body).encode()


def recognition_cases():
    a = armour_of("compress-zlib")
    std = [CTRL, enc_part(a)]

    def std_with(ctrl_content, ctrl_headers="Content-Type: application/pgp-encrypted\n"):
        return [ctrl_headers + "\n" + ctrl_content, enc_part(a)]

    h = lambda ident, *extra: [
        "From: Alice Sender <alice@example.invalid>", "Subject: Recognition case %s" % ident
    ] + list(extra)
    ct = 'Content-Type: multipart/encrypted; protocol="application/pgp-encrypted"; boundary="b1"'
    # (name, outcome, message bytes); outcome: "decrypt", "decline" or "fail"
    c = []
    c.append(("empty-input", "decline", b""))
    c.append(("text-plain", "decline", b"From: a@example.invalid\nSubject: hi\n\nHello.\n"))
    c.append(("no-content-type", "decline", envelope("no-content-type", std, ctype=None)))
    c.append(("mixed-case-type", "decrypt", envelope("mixed-case-type", std,
              ctype='MULTIPART/Encrypted; PROTOCOL="Application/PGP-Encrypted"; Boundary="b1"')))
    c.append(("content-type-lower-case-mid-block", "decrypt", envelope(
        "x", std, headers=h("content-type-lower-case-mid-block", "To: b@example.invalid",
                            "Date: Wed, 01 Jan 2025 12:00:00 +0000",
                            ct.replace("Content-Type", "content-type"),
                            "Message-ID: <lc@cases.example.invalid>"))))
    c.append(("two-content-types-first-counts", "decrypt", envelope(
        "x", std, headers=h("two-content-types-first-counts", ct, "X-Note: between",
                            "Content-Type: text/plain", "Message-ID: <two@cases.example.invalid>"))))
    c.append(("two-content-types-plain-first", "decline", envelope(
        "x", std, headers=h("two-content-types-plain-first", "Content-Type: text/plain", ct))))
    c.append(("content-type-empty", "fail", envelope("content-type-empty", std, ctype="")))
    c.append(("protocol-unquoted", "fail", envelope("protocol-unquoted", std,
              ctype='multipart/encrypted; protocol=application/pgp-encrypted; boundary="b1"')))
    c.append(("protocol-missing", "decline", envelope("protocol-missing", std,
              ctype='multipart/encrypted; boundary="b1"')))
    c.append(("protocol-wildcard", "decrypt", envelope("protocol-wildcard", std,
              ctype='multipart/encrypted; protocol="application/*"; boundary="b1"')))
    c.append(("multipart-wildcard", "decrypt", envelope("multipart-wildcard", std,
              ctype='multipart/*; protocol="application/pgp-encrypted"; boundary="b1"')))
    c.append(("preamble-no-close-delimiter", "decrypt", envelope(
        "preamble-no-close-delimiter", std, preamble="This is an encrypted message.\n\n",
        close=False)))
    c.append(("no-boundary-parameter", "decrypt", envelope(
        "no-boundary-parameter", std, ctype='multipart/encrypted; protocol="application/pgp-encrypted"',
        preamble="-----\nSome text.\n")))
    c.append(("three-parts", "decline", envelope("three-parts", std + ["Content-Type: text/plain\n\nx\n"])))
    c.append(("one-part", "decline", envelope("one-part", [CTRL])))
    c.append(("no-delimiter-line", "fail", envelope("no-delimiter-line", [], close=False,
              preamble="No parts here.\n")))
    c.append(("close-delimiter-first", "fail", envelope("close-delimiter-first", [],
              preamble="--b1--\n--b1\n" + CTRL, close=False)))
    c.append(("control-without-content-type", "decline", envelope(
        "control-without-content-type", std_with("Version: 1\n", ""))))
    for name, content, outcome in [
            ("version-upper-case-no-blank", "VERSION:1\n", "decrypt"),
            ("version-blanks", "version:   1\n", "decrypt"),
            ("version-then-headers", "Version: 1\nX-Other: yes\nComment: fine\n", "decrypt"),
            ("version-no-line-break", "Version: 1", "decrypt"),
            ("version-folded", "Version:\n 1\n", "decrypt"),
            ("version-trailing-blank", "Version: 1 \n", "decline"),
            ("version-1.0", "Version: 1.0\n", "decline"),
            ("version-01", "Version: 01\n", "decline"),
            ("version-twice", "Version: 1\nVersion: 1\n", "decline"),
            ("version-after-empty-line", "\nVersion: 1\n", "decline"),
            ("version-missing", "Comment: no version\n", "decline")]:
        # The part's content ends before the line break in front of the next delimiter line.
        parts = std_with(content)
        c.append(("control-" + name, outcome, envelope("control-" + name, parts)))
    c.append(("control-base64", "decrypt", envelope("control-base64", std_with(
        base64.b64encode(b"Version: 1\n").decode() + "\n",
        "Content-Type: application/pgp-encrypted\nContent-Transfer-Encoding: base64\n"))))
    c.append(("control-unknown-transfer-encoding", "fail", envelope(
        "control-unknown-transfer-encoding", std_with(
            "Version: 1\n", "Content-Type: application/pgp-encrypted\n"
            "Content-Transfer-Encoding: x-unknown\n"))))
    c.append(("encrypted-unknown-encoding-after-version-2", "decline", envelope(
        "encrypted-unknown-encoding-after-version-2",
        ["Content-Type: application/pgp-encrypted\n\nVersion: 2\n",
         enc_part(a, "Content-Type: application/octet-stream\nContent-Transfer-Encoding: x-bad\n")])))
    c.append(("encrypted-part-wrong-type", "decline", envelope(
        "encrypted-part-wrong-type", [CTRL, enc_part(a, "Content-Type: text/plain\n")])))
    c.append(("encrypted-part-base64", "decrypt", envelope(
        "encrypted-part-base64", [CTRL, enc_part(
            base64.encodebytes(a.encode()).decode(),
            "Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n")])))
    c.append(("text-before-armour", "decrypt", envelope(
        "text-before-armour", [CTRL, enc_part("Some words first.\nAnd more.\n\n" + a)])))
    c.append(("no-dash-line", "decline", envelope(
        "no-dash-line", [CTRL, enc_part("There is no armour in this part.\n")])))
    # Header places of the rebuilt message.
    c.append(("header-transfer-encoding-in-place", "decrypt", envelope(
        "x", std, headers=h("header-transfer-encoding-in-place", ct,
                            "Content-Transfer-Encoding: 7bit", "MIME-Version: 1.0",
                            "Content-Description: gone", "X-Content-Type: stays"))))
    c.append(("header-no-mime-version", "decrypt", envelope(
        "x", std, headers=h("header-no-mime-version", ct, "Message-ID: <nmv@cases.example.invalid>"))))
    c.append(("header-mime-version-comment", "decrypt", envelope(
        "x", std, headers=h("header-mime-version-comment", "Mime-version: 1.0 (made by hand)", ct,
                            "MIME-Version: 1.0"))))
    c.append(("header-message-id-folded", "decrypt", envelope(
        "x", std, headers=h("header-message-id-folded", "Message-ID:\n  <folded@cases.example.invalid>", ct))))
    c.append(("header-message-id-twice", "decrypt", envelope(
        "x", std, headers=h("header-message-id-twice", "message-id: <a@cases.example.invalid>", ct,
                            "Message-ID: <b@cases.example.invalid>"))))
    c.append(("header-message-id-blanks", "decrypt", envelope(
        "x", std, headers=h("header-message-id-blanks", "Message-ID:   <bl@cases.example.invalid>  ", ct))))
    c.append(("header-message-id-empty", "decrypt", envelope(
        "x", std, headers=h("header-message-id-empty", "Message-ID:", ct))))
    c.append(("header-message-id-absent", "decrypt", envelope(
        "x", std, headers=h("header-message-id-absent", ct))))
    return c


# --- the table of cases over the fixture messages ----------------------------------------------
# (case name, message, key ring under tests/data/keys, pass phrase or None, outcome)
# outcome: "decrypt" (status 0), "decline" (status 1, nothing written) or "fail" (status 1,
# a failure line, nothing on standard output)
MESSAGE_CASES = [
    *[("cipher-" + c, "cipher-" + c, "rsa.gpg", None, "decrypt")
      for c in ["3des", "cast5", "blowfish", "aes", "aes192", "aes256", "twofish"]],
    # Data without integrity protection opens only under the 64-bit ciphers of old mail.
    *[("nomdc-" + c, "nomdc-" + c, "rsa.gpg", None, "decrypt") for c in ["3des", "cast5", "blowfish"]],
    *[("nomdc-" + c, "nomdc-" + c, "rsa.gpg", None, "fail")
      for c in ["aes", "aes192", "aes256", "twofish"]],
    ("gpg1-mdc-cast5", "gpg1-mdc-cast5", "rsa.gpg", None, "decrypt"),
    *[("compress-" + c, "compress-" + c, "rsa.gpg", None, "decrypt")
      for c in ["none", "zip", "zlib", "bzip2"]],
    ("elgamal", "elgamal", "dsa-elg.gpg", None, "decrypt"),
    ("elgamal-gpg2", "elgamal-gpg2", "dsa-elg.gpg", None, "decrypt"),
    ("hidden-elgamal", "hidden-elgamal", "dsa-elg.gpg", None, "decrypt"),
    ("hidden-elgamal-not-ours", "hidden-elgamal", "rsa.gpg", None, "decline"),
    ("hidden-rsa", "hidden-rsa", "rsa.gpg", None, "decrypt"),
    ("hidden-rsa-many-keys", "hidden-rsa", "many.gpg", None, "decrypt"),
    ("hidden-protected-no-passphrase", "hidden-rsa-protected", "many.gpg", None, "decline"),
    ("hidden-protected-passphrase", "hidden-rsa-protected", "many.gpg", b"secret", "decrypt"),
    ("two-recipients-second-held", "two-recipients", "rsa.gpg", None, "decrypt"),
    ("two-recipients-first-held", "two-recipients", "dsa-elg.gpg", None, "decrypt"),
    ("ecdh-entry-then-rsa", "ecdh-and-rsa", "rsa.gpg", None, "decrypt"),
    ("ecdh-only-not-ours", "ecdh-only", "rsa.gpg", None, "decline"),
    ("named-protected-first-fails", "protected-and-rsa", "many.gpg", None, "fail"),
    ("named-protected-first-passphrase", "protected-and-rsa", "many.gpg", b"secret", "decrypt"),
    ("named-rsa-before-protected", "rsa-and-protected", "many.gpg", None, "decrypt"),
    ("hidden-entry-and-named", "hidden-and-named", "many.gpg", None, "decrypt"),
    ("protected-cast5-passphrase", "protected-cast5", "rsa-protected.gpg", b"secret", "decrypt"),
    ("protected-cast5-passphrase-line-end", "protected-cast5", "rsa-protected.gpg", b"secret\n",
     "decrypt"),
    ("protected-cast5-no-passphrase", "protected-cast5", "rsa-protected.gpg", None, "fail"),
    ("protected-cast5-wrong-passphrase", "protected-cast5", "rsa-protected.gpg", b"wrong", "fail"),
    ("protected-aes-passphrase", "protected-aes", "rsa-protected-aes.gpg", b"secret", "decrypt"),
    ("protected-aes-wrong-passphrase", "protected-aes", "rsa-protected-aes.gpg", b"Secret", "fail"),
    ("password-after-rsa", "password-and-rsa", "rsa.gpg", None, "decrypt"),
    ("password-after-rsa-gpg2", "password-and-rsa-gpg2", "rsa.gpg", None, "decrypt"),
    ("password-before-rsa", "password-first", "rsa.gpg", None, "fail"),
    ("password-only", "password-only", "rsa.gpg", None, "fail"),
    ("password-only-empty-ring", "password-only", "empty.gpg", None, "fail"),
    ("password-and-hidden", "password-and-hidden", "rsa.gpg", None, "fail"),
    ("stub-primary-named", "stub-primary", "stub.gpg", None, "fail"),
    ("stub-primary-full-key", "stub-primary", "stub-full.gpg", None, "decrypt"),
    ("stub-ring-subkey", "stub-subkey", "stub.gpg", None, "decrypt"),
    ("stub-subkey-named", "stub-subkey", "stub-all.gpg", None, "fail"),
    ("public-subkey-only", "cipher-aes", "public-subkey.gpg", None, "decline"),
    ("empty-key-ring", "cipher-aes", "empty.gpg", None, "decline"),
    ("same-id-later-ring-wins", "second-subkey", "two-rings-same-id.gpg", None, "decrypt"),
    ("same-id-earlier-ring-gone", "cipher-aes", "two-rings-same-id.gpg", None, "decline"),
    ("altered-literal-body", "altered-mdc", "rsa.gpg", None, "fail"),
    ("marker-then-list", "marker-one", "rsa.gpg", None, "decrypt"),
    ("two-markers", "marker-two", "rsa.gpg", None, "decline"),
    ("session-key-dsa", "pkesk-dsa", "rsa.gpg", None, "fail"),
    *[("signed-" + c, "signed-" + c, "rsa.gpg", None, "decrypt")
      for c in ["sha1", "sha256", "sha512", "md5", "ripemd160", "two-same", "rsa-dsa",
                "textmode", "canonical"]],
    *[("plaintext-" + c, c, "rsa.gpg", None, "decrypt")
      for c in ["utf8", "multipart", "nonmime", "empty", "base64", "textmode", "large-zlib",
                "large-none"]],
]

KEYRING_FAILURES = ["armoured.gpg", "cut.gpg", "public-after-secret.gpg", "unsupported.gpg",
                    "rsa-then-unsupported.gpg", None]


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def make(name, message, keyring, passphrase, outcome, plaintext=None, args=None):
    folder = os.path.join(HERE, name)
    # Outputs not derived here (signed results) were pinned from a checked run: keep them.
    pinned = None
    if os.path.exists(os.path.join(folder, "expected.out")) and plaintext is None:
        pinned = open(os.path.join(folder, "expected.out"), "rb").read()
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    if message is not None:
        write(folder, "message.eml", message)
    if keyring:
        write(folder, "keyring", keyring.encode() + b"\n")
    if passphrase is not None:
        write(folder, "passphrase", passphrase)
    if args:
        write(folder, "args", "\n".join(args).encode() + b"\n")
    write(folder, "expected.status", b"0\n" if outcome == "decrypt" else b"1\n")
    if outcome == "decline":
        write(folder, "expected.err", b"stderr: empty\n")
    elif outcome == "fail":
        write(folder, "expected.err", b"stderr: nonempty\n")
    else:
        out = derive(message, plaintext) if plaintext is not None else None
        if out is None and pinned is not None:
            write(folder, "expected.out", pinned)
        elif out is None:
            write(folder, "expected.out.pending", b"")
        else:
            write(folder, "expected.out", out)


def main():
    owned = []
    for name, msg, ring, pp, outcome in MESSAGE_CASES:
        eml = open(os.path.join(MESSAGES, msg + ".eml"), "rb").read()
        # Messages changed by packet surgery carry the plaintext of the one they came from.
        source = {"marker-one": "compress-zlib", "marker-two": "compress-zlib"}.get(msg, msg)
        plain_path = os.path.join(MESSAGES, source + ".plain")
        plain = open(plain_path, "rb").read() if os.path.exists(plain_path) else None
        if name.startswith("signed-") or "textmode" in name:
            plain = None  # signed results and text-mode line ends: not derived here
        make(name, eml, ring, pp, outcome, plain)
        owned.append(name)
    text = open(os.path.join(MESSAGES, "compress-zlib.plain"), "rb").read()
    for name, outcome, eml in recognition_cases():
        make("recognition-" + name, eml, "rsa.gpg", None, outcome, text)
        owned.append("recognition-" + name)
    eml = open(os.path.join(MESSAGES, "cipher-aes.eml"), "rb").read()
    make("arguments-ignored", eml, "rsa.gpg", None, "decrypt",
         open(os.path.join(MESSAGES, "cipher-aes.plain"), "rb").read(),
         args=["--help", "-x", "", "extra argument"])
    owned.append("arguments-ignored")
    # Key ring failures: no message.eml, so standard input is a pipe nobody writes.
    for ring in KEYRING_FAILURES:
        name = "keyring-" + (ring[:-4] if ring else "missing")
        make(name, None, ring, None, "fail")
        owned.append(name)
    print("%d case folders written" % len(owned))


if __name__ == "__main__":
    main()
