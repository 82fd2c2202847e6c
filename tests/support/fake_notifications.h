#pragma once
// org.freedesktop.Notifications for tests: a service on a private session bus (GTestDBus) that
// records every Notify on a thread of its own, as the desktop's notification daemon would get it.
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _GMainLoop GMainLoop;

namespace selvanite::testing {

struct Shown {
  std::string app_name;
  std::string summary;
  std::string body;
  std::int32_t timeout = 0;
};

class FakeNotificationService {
 public:
  // Takes the name on the bus at that address before it returns.
  explicit FakeNotificationService(const std::string& address);
  ~FakeNotificationService();
  FakeNotificationService(const FakeNotificationService&) = delete;
  FakeNotificationService& operator=(const FakeNotificationService&) = delete;

  [[nodiscard]] std::vector<Shown> shown();

 private:
  void run(const std::string& address, std::promise<void>& ready);

  std::thread m_thread;
  GMainLoop* m_loop = nullptr;
  std::mutex m_mutex;
  std::vector<Shown> m_shown;
};

}  // namespace selvanite::testing
