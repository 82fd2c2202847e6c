#include "x11/client_pids.h"

#include <X11/extensions/XRes.h>

#include <map>

namespace desktop::x11 {

bool has_client_ids(Display* display) {
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  return XResQueryExtension(display, &event_base, &error_base) != 0 && XResQueryVersion(display, &major, &minor) != 0 &&
         (major > 1 || (major == 1 && minor >= 2));
}

std::vector<std::optional<std::int32_t>> client_pids(Connection& c, std::span<const xcb_window_t> windows) {
  std::vector<std::optional<std::int32_t>> pids(windows.size());
  if (windows.empty() || !c.client_ids()) {
    return pids;
  }
  std::vector<XResClientIdSpec> specs(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    specs[i].client = windows[i];
    specs[i].mask = XRES_CLIENT_ID_PID_MASK;
  }
  long count = 0;
  XResClientIdValue* values = nullptr;
  if (XResQueryClientIds(c.display(), static_cast<long>(specs.size()), specs.data(), &count, &values) != Success) {
    return pids;
  }
  // The server answers per client, named by the base of its resource ids, which every window it
  // made shares.
  const std::uint32_t id_mask = xcb_get_setup(c.xcb())->resource_id_mask;
  std::map<std::uint32_t, std::int32_t> by_client;
  for (long i = 0; i < count; ++i) {
    if (values[i].spec.mask != XRES_CLIENT_ID_PID_MASK) continue;
    const pid_t pid = XResGetClientPid(&values[i]);
    if (pid > 0) by_client.emplace(static_cast<std::uint32_t>(values[i].spec.client) & ~id_mask, pid);
  }
  XResClientIdsDestroy(count, values);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const auto found = by_client.find(windows[i] & ~id_mask);
    if (found != by_client.end()) pids[i] = found->second;
  }
  return pids;
}

}  // namespace desktop::x11
