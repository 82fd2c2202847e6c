#include "gtk/invoke_key.h"

#include <gtest/gtest.h>

#include <set>

#include "shell/z85.h"

namespace {

TEST(InvokeKey, IsSixteenRandomBytesInZ85) {
  std::set<std::string> seen;
  for (int i = 0; i < 32; ++i) {
    const auto key = shell::gtk::make_invoke_key();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 20u);
    const auto bytes = shell::z85_decode(*key);
    ASSERT_TRUE(bytes) << *key;
    EXPECT_EQ(bytes->size(), 16u);
    seen.insert(*key);
  }
  EXPECT_EQ(seen.size(), 32u);  // 128 random bits never repeat
}

TEST(InvokeKey, ComparesWholeTexts) {
  using shell::gtk::keys_equal;
  EXPECT_TRUE(keys_equal("", ""));
  EXPECT_TRUE(keys_equal("abc", "abc"));
  EXPECT_FALSE(keys_equal("abc", "abd"));
  EXPECT_FALSE(keys_equal("abc", "ab"));
  EXPECT_FALSE(keys_equal("abc", "abcd"));
  EXPECT_FALSE(keys_equal("abc", ""));
}

}  // namespace
