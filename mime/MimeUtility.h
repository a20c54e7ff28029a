#pragma once

#include <memory>
#include <string_view>

#include "io/InputStream.h"

namespace ornavel::pgp::mime {

// The content of `in` decoded by the transfer encoding `encoding` (its name, compared without
// regard to case): base64, quoted-printable and uuencode (also x-uuencode, x-uue) are decoded
// as read, 7bit, 8bit and binary give `in` back. Any other name, the empty one included, throws
// MessagingException("Unknown encoding: NAME"). Decoding failures surface as io::IOException
// from read().
std::unique_ptr<io::InputStream> decode(std::unique_ptr<io::InputStream> in,
                                        std::string_view encoding);

}  // namespace ornavel::pgp::mime
