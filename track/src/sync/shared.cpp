#include "sync/shared.h"

#include <algorithm>

#include "sync/state_file.h"

namespace selvanite::sync {

shell::Locked<Shared> lock_shared(const shell::AppHandle& app) { return app.lock<Shared>(); }

void set_session(Shared& shared, std::optional<std::string> token) {
  if (!shared.token && token) shared.sync_now = true;
  shared.token = std::move(token);
}

void request_sync(Shared& shared) { shared.sync_now = true; }

void edit_custom_folders(Shared& shared, const std::string& folder, bool add) {
  std::erase(shared.custom, folder);
  if (add) {
    shared.custom.push_back(folder);
    shared.sync_now = true;
  }
}

void set_custom_folder(const shell::AppHandle& app, std::string folder, bool add) {
  auto shared = lock_shared(app);
  edit_custom_folders(*shared, folder, add);
  save_state(*shared);
}

}  // namespace selvanite::sync
