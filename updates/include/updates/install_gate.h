#pragma once
// One installer per run of the program, whichever way it starts: the Update command (which
// downloads first, one call at a time) and the close of the main window (which never waits for
// a download). Two installers at once would remove each other's trees.
#include <functional>
#include <memory>

#include "shell/app.h"

namespace selvanite::updates {

// Who wants to start an installer.
enum class InstallTaker {
  update_command,  // with a restart; refused once the main window has closed
  main_close,      // silent; the program is ending
};

// The turn of one Update call, from its release check to its answer; given back when it goes.
class InstallTurn {
 public:
  InstallTurn() = default;
  InstallTurn(const InstallTurn&) = delete;
  InstallTurn& operator=(const InstallTurn&) = delete;
  ~InstallTurn();
};

// Waits for the Update call under way; none once an installer started for this program or its
// main window closed: a later call has nothing to install.
[[nodiscard]] std::unique_ptr<InstallTurn> take_install_turn(const shell::AppHandle& app);

// Runs `launch`, which starts an installer and says whether one started, unless one already
// started for this program, or the taker is the Update command and the main window has closed
// (its download is dropped). A launch under way is waited for first (it takes no longer than
// writing the file). Whether `launch` ran.
bool launch_once(const shell::AppHandle& app, InstallTaker taker, const std::function<bool()>& launch);

}  // namespace selvanite::updates
