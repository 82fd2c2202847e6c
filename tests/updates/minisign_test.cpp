// The verifier gives Debian's `minisign -V` verdict on every signature, made with keys that the
// test makes with minisign itself.
#include "updates/minisign.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "support/leftovers.h"
#include "tools/release_signing.h"

namespace {

using namespace selvanite::updates;
using selvanite::testing::base64;
using selvanite::testing::minisign_accepts;
using selvanite::testing::read_bytes;
using selvanite::testing::SigningKey;
using selvanite::testing::write_bytes;

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(generator());
  return out;
}

std::vector<std::uint8_t> as_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The signature file with its signature line's key id replaced.
std::string with_key_id(const std::string& signature, const std::string& key_id) {
  const std::size_t start = signature.find('\n') + 1;
  const std::size_t end = signature.find('\n', start);
  auto decoded = decode_base64(signature.substr(start, end - start));
  std::string line = *decoded;
  line.replace(2, 8, key_id);
  return signature.substr(0, start) + base64(line) + signature.substr(end);
}

std::string key_id_of(const SigningKey& key) {
  const std::string file = key.public_key_file();
  const std::size_t start = file.find('\n') + 1;
  return decode_base64(file.substr(start, 56))->substr(2, 8);
}

class MinisignTest : public ::testing::Test {
 protected:
  selv_test::TempFolder folder{"selv-minisign-"};
  SigningKey key{folder.path(), "a"};
  SigningKey other{folder.path(), "b"};
};

TEST_F(MinisignTest, SameVerdictAsMinisign) {
  const std::string file = random_bytes(10'000, 1);
  const std::string prehashed = key.sign(file);
  const std::string legacy = key.sign(file, true);
  const std::string empty_signature = key.sign("");

  struct Case {
    std::string name;
    std::string bytes;
    std::string signature;
    bool accepted;
  };
  auto edit = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  std::string flipped = file;
  flipped[5'000] = static_cast<char>(flipped[5'000] ^ 0x01);
  std::string crlf = prehashed;
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");
  const std::size_t comment = prehashed.find("\ntrusted comment: ") + 18;
  // A prehashed signature presented as the legacy form.
  const std::size_t line = prehashed.find('\n') + 1;
  std::string as_legacy_raw = *decode_base64(prehashed.substr(line, prehashed.find('\n', line) - line));
  as_legacy_raw[1] = 'd';
  const std::string as_legacy =
      prehashed.substr(0, line) + base64(as_legacy_raw) + prehashed.substr(prehashed.find('\n', line));

  const std::vector<Case> cases{
      {"prehashed", file, prehashed, true},
      {"legacy", file, legacy, true},
      {"empty file", "", empty_signature, true},
      {"carriage returns before the line breaks", file, crlf, true},
      {"a flipped byte", flipped, prehashed, false},
      {"a flipped byte, legacy", flipped, legacy, false},
      {"truncated file", file.substr(0, 9'999), prehashed, false},
      {"truncated signature", file, prehashed.substr(0, prehashed.find("trusted comment")), false},
      {"edited trusted comment", file, prehashed.substr(0, comment) + "x" + prehashed.substr(comment), false},
      {"another key", file, other.sign(file), false},
      {"another key under this key's id", file, with_key_id(other.sign(file), key_id_of(key)), false},
      {"prehashed signature read as legacy", file, as_legacy, false},
      {"untrusted comment missing", file, edit(prehashed, "untrusted comment: ", "comment: "), false},
  };
  const MinisignKey parsed = *parse_public_key_file(key.public_key_file());
  for (const Case& c : cases) {
    write_bytes(folder.path() / "file", c.bytes);
    write_bytes(folder.path() / "file.minisig", c.signature);
    const bool minisign = minisign_accepts(key.public_path(), folder.path() / "file", folder.path() / "file.minisig");
    const auto ours = verify_signature_file(as_bytes(c.bytes), c.signature, parsed);
    EXPECT_EQ(minisign, c.accepted) << c.name;
    EXPECT_EQ(ours.has_value(), c.accepted) << c.name << ": " << (ours ? "" : ours.error().text);
    // The manifest's form: the whole signature file as base64.
    EXPECT_EQ(verify_signature(as_bytes(c.bytes), base64(c.signature), parsed).has_value(), c.accepted) << c.name;
  }
}

TEST_F(MinisignTest, SaysWhatFailed) {
  const MinisignKey parsed = *parse_public_key_file(key.public_key_file());
  const std::string file = "installer";
  const std::string signature = key.sign(file);
  struct Case {
    std::string bytes;
    std::string signature;
    std::string error;
  };
  const std::vector<Case> cases{
      {"installer!", signature, "the signature does not match the file"},
      {file, other.sign(file),
       "the signature's key id " + key_id_text(parse_public_key_file(other.public_key_file())->key_id) +
           " is not the public key's " + key_id_text(parsed.key_id)},
      {file, "untrusted comment: x\n", "the signature is incomplete"},
  };
  for (const Case& c : cases) {
    const auto verdict = verify_signature_file(as_bytes(c.bytes), c.signature, parsed);
    ASSERT_FALSE(verdict);
    EXPECT_EQ(verdict.error().text, c.error);
  }
  EXPECT_EQ(verify_signature(as_bytes(file), "not base64!", parsed).error().text, "the signature is not base64 text");
}

TEST_F(MinisignTest, ReadsTheBuiltInFormOfAPublicKey) {
  const auto parsed = parse_public_key(key.public_key_base64());
  ASSERT_TRUE(parsed) << parsed.error().text;
  const std::string file = key.public_key_file();
  // The comment line names the key id as minisign prints it.
  EXPECT_NE(file.find(key_id_text(parsed->key_id)), std::string::npos) << file;

  const std::vector<std::string> broken{
      "",
      "!!!",
      base64("untrusted comment: x\n"),
      base64("untrusted comment: x\n" + base64(std::string(42, 'E')) + "\n"),  // not "Ed"
      base64("comment: x\n" + file.substr(file.find('\n') + 1)),
      base64(file.substr(0, file.size() - 10)),
  };
  for (const std::string& text : broken) EXPECT_FALSE(parse_public_key(text)) << text;
}

}  // namespace
