#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/InputStream.h"

namespace ornavel::pgp::mime {

// The Content-Transfer-Encoding for a body that is not multipart or a message type, from one
// pass over its decoded bytes that stops as soon as the answer is certain. ASCII bytes are
// 0x20-0x7E, CR, LF and TAB; a long line holds more than 998 bytes between CR or LF bytes
// (RFC 2822 2.1.1).
//   ASCII only, no long line            -> "7bit"
//   text: a long line, or more ASCII than non-ASCII bytes -> "quoted-printable", else "base64"
//   other: ASCII with a long line -> "base64" ("quoted-printable" for a named entity);
//          any non-ASCII byte -> "base64"
// A named entity of a text type whose charset is not a valid name, or names a character set in
// which CR LF is not 0x0D 0x0A, gets "base64" where the text rule says "quoted-printable".
// When reading fails (io::Exception), the bytes delivered before decide and the failure is
// dropped: writing the body meets it again. Failing before any byte is that of an unreadable
// body (transferEncodingWhenUnreadable).
std::string chooseTransferEncoding(io::InputStream& content, bool isText, bool isNamed,
                                   const std::optional<std::string>& charset);

// The choice when the decoded content cannot even be opened (an unknown transfer encoding):
// "7bit", "base64" for a named entity.
std::string transferEncodingWhenUnreadable(bool isNamed);

// The Content-Transfer-Encoding that labels a body of a message type (other than
// message/rfc822) written unchanged, per RFC 2045 2.7-2.9 and 6.4: "7bit" for ASCII bytes
// without a long line, "8bit" when some bytes are not ASCII but no line is long and no byte is
// NUL, "binary" otherwise. Line ends are not judged, as for "7bit" above. A read failure is
// treated as in chooseTransferEncoding.
std::string chooseMessageEncoding(io::InputStream& content);

// Whether a charset parameter keeps a text from quoted-printable: its value is not a valid
// character-set name, or the character set writes CR LF as other bytes than 0x0D 0x0A. A valid
// name that the system cannot convert to does not count.
bool crlfIsNotAsciiIn(std::string_view charset);

}  // namespace ornavel::pgp::mime
