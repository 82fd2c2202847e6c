#include "gtk/bridge_script.h"

#include <gtest/gtest.h>

namespace {

TEST(BridgeScript, PageWorldCarriesTheLabelButNotTheKey) {
  const std::vector<std::string> plugins{"window.__opener = 1;"};
  const std::string script = shell::gtk::page_world_script("hud-\"x\"", plugins);
  EXPECT_NE(script.find(R"(const LABEL = "hud-\"x\"";)"), std::string::npos);
  EXPECT_NE(script.find("window.__opener = 1;"), std::string::npos);
  EXPECT_LT(script.find("__SELVANITE__"), script.find("window.__opener"));
  EXPECT_EQ(script.find("messageHandlers"), std::string::npos);
}

TEST(BridgeScript, BridgeWorldCarriesTheKeyAndTheHandler) {
  const std::string script = shell::gtk::bridge_world_script("k<e>y\"1");
  EXPECT_NE(script.find(R"(const KEY = "k<e>y\"1";)"), std::string::npos);
  EXPECT_NE(script.find(R"(const HANDLER = "selvanite";)"), std::string::npos);
  EXPECT_NE(script.find(R"(const ORIGIN = "selvanite://localhost";)"), std::string::npos);
}

}  // namespace
