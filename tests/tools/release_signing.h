#pragma once
// Release signing for tests, done by Debian's minisign itself: key pairs made in the test, the
// signature files it writes, and its own verdict on a signature.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selvanite::testing {

[[nodiscard]] std::string base64(std::string_view bytes);
[[nodiscard]] std::string read_bytes(const std::filesystem::path& file);
void write_bytes(const std::filesystem::path& file, std::string_view bytes);

// Runs a program found on PATH with its output discarded; its exit code (-1 when it did not run).
int run_quietly(const std::vector<std::string>& argv);

class SigningKey {
 public:
  // A key pair without password, made with `minisign -G -W` as NAME.pub and NAME.key in the
  // folder. Throws std::runtime_error when minisign fails.
  SigningKey(std::filesystem::path folder, std::string name);
  // A key pair made beforehand (the build's, for a program built to trust it).
  [[nodiscard]] static SigningKey existing(std::filesystem::path public_key, std::filesystem::path secret_key);

  [[nodiscard]] const std::filesystem::path& public_path() const { return m_public; }
  [[nodiscard]] const std::filesystem::path& secret_path() const { return m_secret; }
  [[nodiscard]] std::string public_key_file() const { return read_bytes(m_public); }
  // The public-key file as base64 text, the form the program's configuration carries.
  [[nodiscard]] std::string public_key_base64() const { return base64(public_key_file()); }

  // The signature file that `minisign -S` writes for the file (prehashed, or legacy with -l).
  [[nodiscard]] std::string sign_file(const std::filesystem::path& file, bool legacy = false,
                                      const std::optional<std::string>& trusted_comment = std::nullopt) const;
  // The same for bytes, written to a file of the key's folder first.
  [[nodiscard]] std::string sign(std::string_view bytes, bool legacy = false) const;

 private:
  SigningKey() = default;

  std::filesystem::path m_folder;
  std::filesystem::path m_public;
  std::filesystem::path m_secret;
};

// Whether `minisign -V` accepts the signature file for the file with the public key.
[[nodiscard]] bool minisign_accepts(const std::filesystem::path& public_key, const std::filesystem::path& file,
                                    const std::filesystem::path& signature);

}  // namespace selvanite::testing
