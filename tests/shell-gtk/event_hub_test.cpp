#include "gtk/event_hub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shell::gtk::EventHub;

TEST(EventHub, EventsGoOnlyToWindowsWhosePageListens) {
  EventHub hub;
  const auto a = hub.listen("main", "deep-link://new-url");
  const auto b = hub.listen("main", "deep-link://new-url");
  hub.listen("hud-00", "hud");
  EXPECT_NE(a, b);
  EXPECT_TRUE(hub.listens("main", "deep-link://new-url"));
  EXPECT_FALSE(hub.listens("main", "hud"));
  EXPECT_EQ(hub.windows_listening("deep-link://new-url"), std::vector<std::string>{"main"});

  hub.unlisten("main", "deep-link://new-url", a);
  EXPECT_TRUE(hub.listens("main", "deep-link://new-url"));  // b still listens
  hub.unlisten("main", "deep-link://new-url", b);
  EXPECT_FALSE(hub.listens("main", "deep-link://new-url"));
  hub.unlisten("main", "deep-link://new-url", b);  // twice is harmless

  hub.listen("main", "hud-toggle");
  hub.forget_window("main");  // the page was replaced
  EXPECT_FALSE(hub.listens("main", "hud-toggle"));
  EXPECT_TRUE(hub.listens("hud-00", "hud"));
}

TEST(EventHub, EventNames) {
  for (const std::string good : {"hud", "deep-link://new-url", "update://phase", "a_b:c/d-9"}) {
    EXPECT_TRUE(shell::gtk::valid_event_name(good)) << good;
  }
  for (const std::string bad : {"", "a b", "a.b", "é", "a'b", "a)"}) {
    EXPECT_FALSE(shell::gtk::valid_event_name(bad)) << bad;
  }
}

// What the page's function is called with: the event's name and its payload as JSON text, both
// UTF-8 whatever the text given.
TEST(EventHub, EventArgumentsCarryNameAndPayloadAsJsonText) {
  struct Case {
    std::string event;
    shell::Json payload;
    std::string name;
    std::string json;
  };
  const std::vector<Case> cases{
      {"hud", {{"a", 1}}, "hud", R"({"a":1})"},
      {"deep-link://new-url", shell::Json::array({"x"}), "deep-link://new-url", R"(["x"])"},
      {"hud-out", nullptr, "hud-out", "null"},
      {"x", "\xc3\xa9 \u2028 \"</script>", "x", "\"\xc3\xa9 \u2028 \\\"</script>\""},
      {"x", std::string("\xff"), "x", "\"\xEF\xBF\xBD\""},
      {std::string("a\xff"), 1, "a\xEF\xBF\xBD", "1"},
  };
  for (const Case& c : cases) {
    const shell::gtk::EventArguments arguments = shell::gtk::event_arguments(c.event, c.payload);
    ASSERT_NE(arguments, nullptr);
    EXPECT_FALSE(g_variant_is_floating(arguments.get()));
    ASSERT_TRUE(g_variant_is_of_type(arguments.get(), G_VARIANT_TYPE_VARDICT)) << c.name;
    EXPECT_EQ(g_variant_n_children(arguments.get()), 2U);
    const char* name = nullptr;
    const char* json = nullptr;
    EXPECT_TRUE(g_variant_lookup(arguments.get(), "name", "&s", &name));
    EXPECT_TRUE(g_variant_lookup(arguments.get(), "json", "&s", &json));
    EXPECT_EQ(std::string(name != nullptr ? name : "?"), c.name);
    EXPECT_EQ(std::string(json != nullptr ? json : "?"), c.json) << c.name;
  }
}

}  // namespace
