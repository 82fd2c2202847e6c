#include "updates/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace selvanite::updates {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";
constexpr std::size_t key_bytes = 2 + 8 + 32;        // algorithm, key id, Ed25519 public key
constexpr std::size_t signature_bytes = 2 + 8 + 64;  // algorithm, key id, Ed25519 signature

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The file's lines, each without its line break and any carriage returns before it.
std::vector<std::string_view> lines_of(std::string_view file) {
  std::vector<std::string_view> lines;
  while (!file.empty()) {
    const std::size_t end = file.find('\n');
    std::string_view line = file.substr(0, end);
    while (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    file.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  if (!sodium_ready()) return fail("the cryptography library could not start");
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return fail("invalid base64");
  }
  out.resize(length);
  return out;
}

std::string key_id_text(const std::array<std::uint8_t, 8>& key_id) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = key_id.size(); i-- > 0;) {
    out.push_back(digits[key_id[i] >> 4]);
    out.push_back(digits[key_id[i] & 0xf]);
  }
  // minisign prints the id as a number: without leading zeros.
  out.erase(0, std::min(out.find_first_not_of('0'), out.size() - 1));
  return out;
}

Result<MinisignKey> parse_public_key_file(std::string_view file) {
  const auto lines = lines_of(file);
  if (lines.size() < 2 || !lines[0].starts_with(untrusted_prefix)) {
    return fail("the public key is not a minisign public-key file");
  }
  auto decoded = decode_base64(lines[1]);
  if (!decoded || decoded->size() != key_bytes) return fail("the public key's key line is not a minisign key");
  if (decoded->compare(0, 2, "Ed") != 0) return fail("the public key is not an Ed25519 minisign key");
  MinisignKey key;
  std::memcpy(key.key_id.data(), decoded->data() + 2, key.key_id.size());
  std::memcpy(key.public_key.data(), decoded->data() + 10, key.public_key.size());
  return key;
}

Result<MinisignKey> parse_public_key(std::string_view base64_file) {
  auto file = decode_base64(base64_file);
  if (!file) return fail("the public key is not base64 text");
  return parse_public_key_file(*file);
}

namespace {

// A signature file read and checked against the key's id; what remains is the cryptography.
struct Signature {
  bool prehashed = false;
  std::string signature;  // algorithm, key id, 64 bytes of signature
  std::string trusted_comment;
  std::string global;  // the signature over the signature and the trusted comment
};

Result<Signature> read_signature(std::string_view signature_file, const MinisignKey& key) {
  if (!sodium_ready()) return fail("the cryptography library could not start");
  const auto lines = lines_of(signature_file);
  if (lines.size() < 4) return fail("the signature is incomplete");
  if (!lines[0].starts_with(untrusted_prefix)) {
    return fail("the signature's first line does not begin with \"untrusted comment: \"");
  }
  auto signature = decode_base64(lines[1]);
  if (!signature || signature->size() != signature_bytes) return fail("the signature line is not a minisign signature");
  if (!lines[2].starts_with(trusted_prefix)) {
    return fail("the signature's third line does not begin with \"trusted comment: \"");
  }
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) return fail("the comment signature is not an Ed25519 signature");
  const std::string_view algorithm = std::string_view(*signature).substr(0, 2);
  if (algorithm != "ED" && algorithm != "Ed") return fail("unsupported signature algorithm");
  std::array<std::uint8_t, 8> key_id{};
  std::memcpy(key_id.data(), signature->data() + 2, key_id.size());
  if (key_id != key.key_id) {
    return fail("the signature's key id " + key_id_text(key_id) + " is not the public key's " +
                key_id_text(key.key_id));
  }
  return Signature{algorithm == "ED", std::move(*signature), std::string(lines[2].substr(trusted_prefix.size())),
                   std::move(*global)};
}

// Checks the file's signature over the signed message (the file, or its BLAKE2b-512 hash), then
// the trusted comment's.
Result<void> check(const Signature& s, std::span<const std::uint8_t> message, const MinisignKey& key) {
  const auto* sig = reinterpret_cast<const unsigned char*>(s.signature.data() + 10);
  if (crypto_sign_verify_detached(sig, message.data(), message.size(), key.public_key.data()) != 0) {
    return fail("the signature does not match the file");
  }
  std::string signed_comment(reinterpret_cast<const char*>(sig), crypto_sign_BYTES);
  signed_comment.append(s.trusted_comment);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(s.global.data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()), signed_comment.size(),
                                  key.public_key.data()) != 0) {
    return fail("the trusted comment's signature does not match");
  }
  return {};
}

using Hash = std::array<unsigned char, crypto_generichash_BYTES_MAX>;

}  // namespace

Result<void> verify_signature_file(std::span<const std::uint8_t> bytes, std::string_view signature_file,
                                   const MinisignKey& key) {
  auto signature = read_signature(signature_file, key);
  if (!signature) return std::unexpected(signature.error());
  if (!signature->prehashed) return check(*signature, bytes, key);
  Hash hash{};
  crypto_generichash(hash.data(), hash.size(), bytes.data(), bytes.size(), nullptr, 0);
  return check(*signature, hash, key);
}

Result<void> verify_signature(std::span<const std::uint8_t> bytes, std::string_view base64_signature,
                              const MinisignKey& key) {
  auto file = decode_base64(base64_signature);
  if (!file) return fail("the signature is not base64 text");
  return verify_signature_file(bytes, *file, key);
}

Result<void> verify_signature(const MemoryFile& bytes, std::string_view base64_signature, const MinisignKey& key) {
  auto file = decode_base64(base64_signature);
  if (!file) return fail("the signature is not base64 text");
  auto signature = read_signature(*file, key);
  if (!signature) return std::unexpected(signature.error());
  Result<void> verdict;
  if (signature->prehashed) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    auto read = bytes.for_each_piece(
        [&](std::span<const std::uint8_t> piece) { crypto_generichash_update(&state, piece.data(), piece.size()); });
    if (!read) return read;
    Hash hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    return check(*signature, hash, key);
  }
  auto viewed = bytes.with_view([&](std::span<const std::uint8_t> whole) { verdict = check(*signature, whole, key); });
  if (!viewed) return viewed;
  return verdict;
}

}  // namespace selvanite::updates
