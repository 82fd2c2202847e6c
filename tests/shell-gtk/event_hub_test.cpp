#include "gtk/event_hub.h"

#include <gtest/gtest.h>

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

TEST(EventHub, EventScriptCarriesNameAndPayloadAsJsonText) {
  EXPECT_EQ(shell::gtk::event_script("hud", {{"a", "x\"y"}}),
            R"(window.__SELVANITE__&&window.__SELVANITE__.__emit("hud","{\"a\":\"x\\\"y\"}"))");
  // Text that is not UTF-8 never breaks the script.
  const std::string script = shell::gtk::event_script("x", std::string("\xff"));
  EXPECT_NE(script.find("\xEF\xBF\xBD"), std::string::npos);
}

}  // namespace
