// The virtual display of scripts/run.sh (scripts/virtual-display.sh): a window manager slow to
// start on a busy machine is waited for, a probe window that never shows is replaced, one that
// ends is reported with what it said, and nothing of the display is left running either way.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_home.h"

namespace {

using namespace std::chrono_literals;
using selv_test::Environment;
using selv_test::Process;
using selv_test::TempHome;

const std::string display_script = SELV_VIRTUAL_DISPLAY_SCRIPT;

TEST(VirtualDisplay, AWindowManagerSlowToStartIsWaitedForAndOneThatEndsIsReported) {
  struct Case {
    std::string name;
    std::string before;     // what the stand-in openbox does before it is the real one, or instead
    bool first_probe_ends;  // the first probe window's program ends before it shows a window
    int status;
    std::string says;  // on the standard error stream
  };
  const std::vector<Case> cases{
      // Longer than the 300 looks of about 20 s that a loaded machine once outlasted.
      {"slow to start", "sleep 30", false, 0, ""},
      {"the first probe gone", "", true, 0, ""},
      {"ending at once", "echo 'fake openbox: cannot start'; exit 3", false, 1, "fake openbox: cannot start"},
  };
  // The real tools, found on the test's PATH before the stand-ins are put in front of them.
  const std::string openbox = selv_test::program_path("openbox", selv_test::current_environment());
  const std::string xmessage = selv_test::program_path("xmessage", selv_test::current_environment());
  ASSERT_NE(openbox, "openbox") << "openbox is not on PATH";
  ASSERT_NE(xmessage, "xmessage") << "xmessage is not on PATH";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const auto tools = home.root() / "tools";
    std::filesystem::create_directories(tools);
    {
      std::ofstream fake(tools / "openbox");
      fake << "#!/usr/bin/env bash\n" << c.before << "\nexec '" << openbox << "' \"$@\"\n";
      std::ofstream probe(tools / "xmessage");
      const auto started = home.root() / "probe-started";
      probe << "#!/usr/bin/env bash\n";
      if (c.first_probe_ends)
        probe << "[[ -e '" << started.string() << "' ]] || { touch '" << started.string() << "'; exit 1; }\n";
      probe << "exec '" << xmessage << "' \"$@\"\n";
    }
    for (const char* tool : {"openbox", "xmessage"}) {
      std::filesystem::permissions(tools / tool, std::filesystem::perms::owner_all);
    }
    Environment env = home.environment("");
    env.erase("DISPLAY");
    env["PATH"] = tools.string() + ":" + env["PATH"];
    const auto log = home.root() / "display.log";
    // Up: the display's root lists the window manager's own check window, and both end with the shell.
    const std::string start_and_end =
        "source \"$1\"; start_virtual_display \"$2\" || exit 1; "
        "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || exit 2; "
        "kill $SELV_COMPOSITOR_PID $SELV_OPENBOX_PID $SELV_XVFB_PID; wait";
    Process run({"bash", "-c", start_and_end, "_", display_script, log.string()}, env, home.root() / "run.log");
    EXPECT_EQ(run.wait(120s), c.status) << run.log_text();
    if (!c.says.empty()) {
      EXPECT_NE(run.log_text().find(c.says), std::string::npos) << run.log_text();
    }
    EXPECT_TRUE(run.wait_for_helpers(30s)) << run.log_text();
  }
}

}  // namespace
