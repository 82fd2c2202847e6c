#include <gtest/gtest.h>

#include "updates/pending_installer.h"

using namespace selvanite::updates;

namespace {

PendingUpdate installer(std::string version, std::string notes, std::size_t size) {
  return PendingUpdate{std::move(version), std::move(notes), std::vector<std::uint8_t>(size, 0x5a)};
}

}  // namespace

TEST(PendingInstaller, StoreReplaceAndTake) {
  (void)take_pending();
  EXPECT_FALSE(pending_summary());
  EXPECT_FALSE(pending_update_version());

  store_pending(installer("1.2.0", "", 1000));
  for (int call = 0; call < 2; ++call) {  // reading never changes the slot
    const auto summary = pending_summary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->version, "1.2.0");
    EXPECT_EQ(summary->notes, "");
    EXPECT_EQ(summary->bytes, 1000u);
  }

  store_pending(installer("1.3.0", "Faster tables", 20));
  EXPECT_EQ(pending_update_version(), "1.3.0");
  EXPECT_EQ(pending_summary()->notes, "Faster tables");

  const auto taken = take_pending();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->version, "1.3.0");
  EXPECT_EQ(taken->bytes.size(), 20u);
  EXPECT_FALSE(pending_summary());
  EXPECT_FALSE(take_pending());
}
