#include "updates/pending_installer.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace selvanite::updates;

namespace {

PendingUpdate installer(std::string version, std::string notes, std::size_t size) {
  return PendingUpdate{std::move(version), std::move(notes),
                       *selvanite::MemoryFile::from(std::vector<std::uint8_t>(size, 0x5a))};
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
  ASSERT_TRUE(taken && *taken);
  EXPECT_EQ((*taken)->version, "1.3.0");
  EXPECT_EQ((*taken)->bytes.size(), 20u);
  EXPECT_FALSE(pending_summary());
  const auto again = take_pending();
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
}

TEST(PendingInstaller, AnInstallerGoesBackOnlyIntoAnEmptySlot) {
  (void)take_pending();
  EXPECT_TRUE(restore_pending(installer("1.2.0", "", 5)));
  EXPECT_EQ(pending_update_version(), "1.2.0");
  // A newer store came meanwhile: the older installer does not replace it.
  ASSERT_TRUE(store_pending(installer("1.3.0", "", 5)));
  EXPECT_FALSE(restore_pending(installer("1.2.0", "", 5)));
  EXPECT_EQ(pending_update_version(), "1.3.0");
  (void)take_pending();
}

TEST(PendingInstallerDeathTest, ABrokenSlotRefusesEveryOperationForGood) {
  // The slot is process-wide and stays broken, so this runs in a child process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        (void)store_pending(installer("1.2.0", "", 5));
        try {
          hold_pending_slot([] { throw std::runtime_error("a holder fails"); });
        } catch (const std::runtime_error&) {
        }
        const auto stored = store_pending(installer("1.3.0", "", 5));
        const auto taken = take_pending();
        const bool ok = !stored && stored.error().text == "poisoned lock: another task failed inside" && !taken &&
                        taken.error().text == "poisoned lock: another task failed inside" &&
                        !pending_update_version() && !pending_summary() && !restore_pending(installer("1", "", 1));
        std::_Exit(ok ? 0 : 1);  // no exit handlers in the death test's child, which shares its parent's state
      },
      ::testing::ExitedWithCode(0), "");
}
