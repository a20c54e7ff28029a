#pragma once

#include "openpgp/PGPObject.h"

namespace ornavel::pgp::openpgp {

// A Marker packet (tag 10, RFC 4880 5.8); its contents are not looked at.
class PGPMarker final : public PGPObject {};

}  // namespace ornavel::pgp::openpgp
