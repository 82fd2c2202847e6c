#include "sync/notifications.h"

#include "base/log.h"
#include "shell/context.h"
#include "shell/plugins.h"

namespace selvanite::sync {

void show_notification(const shell::AppHandle& app, std::string_view body) {
  auto* notifications = app.plugin<shell::Notification>();
  if (!notifications) {
    log_error("notification failed", "no notification service");
    return;
  }
  if (auto shown = notifications->show(app.context().product_name, body); !shown) {
    log_error("notification failed", shown.error());
  }
}

}  // namespace selvanite::sync
