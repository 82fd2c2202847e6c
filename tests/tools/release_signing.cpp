#include "tools/release_signing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace selvanite::testing {

std::string base64(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(alphabet[(v >> shift) & 63]);
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int run_quietly(const std::vector<std::string>& argv) {
  std::vector<std::string> copy = argv;
  std::vector<char*> pointers;
  for (std::string& text : copy) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

SigningKey::SigningKey(std::filesystem::path folder, std::string name)
    : m_folder(std::move(folder)), m_public(m_folder / (name + ".pub")), m_secret(m_folder / (name + ".key")) {
  if (run_quietly({"minisign", "-G", "-f", "-W", "-p", m_public.string(), "-s", m_secret.string()}) != 0) {
    throw std::runtime_error("minisign could not make a key pair in " + m_folder.string());
  }
}

SigningKey SigningKey::existing(std::filesystem::path public_key, std::filesystem::path secret_key) {
  SigningKey key;
  key.m_folder = secret_key.parent_path();
  key.m_public = std::move(public_key);
  key.m_secret = std::move(secret_key);
  return key;
}

std::string SigningKey::sign_file(const std::filesystem::path& file, bool legacy,
                                  const std::optional<std::string>& trusted_comment) const {
  const std::filesystem::path signature = file.string() + ".minisig";
  std::vector<std::string> argv{"minisign", "-S",          "-s", m_secret.string(),
                                "-m",       file.string(), "-x", signature.string()};
  if (legacy) argv.emplace_back("-l");
  if (trusted_comment) {
    argv.emplace_back("-t");
    argv.push_back(*trusted_comment);
  }
  if (run_quietly(argv) != 0) throw std::runtime_error("minisign could not sign " + file.string());
  return read_bytes(signature);
}

std::string SigningKey::sign(std::string_view bytes, bool legacy) const {
  const std::filesystem::path file = m_folder / "to-sign";
  write_bytes(file, bytes);
  return sign_file(file, legacy);
}

bool minisign_accepts(const std::filesystem::path& public_key, const std::filesystem::path& file,
                      const std::filesystem::path& signature) {
  return run_quietly({"minisign", "-V", "-p", public_key.string(), "-m", file.string(), "-x", signature.string()}) == 0;
}

}  // namespace selvanite::testing
