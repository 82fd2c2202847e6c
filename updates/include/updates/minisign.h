#pragma once
// minisign signatures (Ed25519 through libsodium), as `minisign -V` checks them: the signature's
// key id must be the key's, the file's signature must hold (over the file itself in the legacy
// "Ed" form, over its BLAKE2b-512 hash in the prehashed "ED" form), and the global signature must
// hold over the file's signature and the trusted comment.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/memory_file.h"

namespace selvanite::updates {

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

// A public-key file ("untrusted comment: …" line, then the base64 key line).
[[nodiscard]] Result<MinisignKey> parse_public_key_file(std::string_view file);
// The same file given as base64 text, the form the built-in configuration carries.
[[nodiscard]] Result<MinisignKey> parse_public_key(std::string_view base64_file);

// Checks a signature file (given as its text) for the bytes; the error says what failed.
[[nodiscard]] Result<void> verify_signature_file(std::span<const std::uint8_t> bytes, std::string_view signature_file,
                                                 const MinisignKey& key);
// The same with the signature file given as base64 text, the form release manifests carry.
[[nodiscard]] Result<void> verify_signature(std::span<const std::uint8_t> bytes, std::string_view base64_signature,
                                            const MinisignKey& key);
// The same for bytes held in an in-memory file (a prehashed signature reads it piece by piece).
[[nodiscard]] Result<void> verify_signature(const MemoryFile& bytes, std::string_view base64_signature,
                                            const MinisignKey& key);

// Standard base64 with padding, as minisign writes it; none for any other text.
[[nodiscard]] Result<std::string> decode_base64(std::string_view text);

// The key id as minisign prints it: 16 upper-case hexadecimal digits, last byte first.
[[nodiscard]] std::string key_id_text(const std::array<std::uint8_t, 8>& key_id);

}  // namespace selvanite::updates
