#pragma once
// Z85 (ZeroMQ RFC 32): four bytes as one big-endian 32-bit number, written as five characters.
#include <cstdint>
#include <span>
#include <string>

#include "base/error.h"

namespace shell {

// Encodes bytes whose count is a multiple of four (16 bytes give 20 characters).
[[nodiscard]] selvanite::Result<std::string> z85_encode(std::span<const std::uint8_t> bytes);

// The bytes of a Z85 text whose length is a multiple of five; other characters are an error.
[[nodiscard]] selvanite::Result<std::string> z85_decode(std::string_view text);

}  // namespace shell
