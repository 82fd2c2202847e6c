#include "shell/thread.h"

#include <pthread.h>

#include <memory>
#include <string>
#include <system_error>

namespace shell {
namespace {

void* thread_main(void* raw) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
  (*body)();
  return nullptr;
}

selvanite::Result<pthread_t> start(std::function<void()> body, std::size_t stack_size, bool detached) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) {
    return selvanite::fail(std::generic_category().message(error));
  }
  pthread_attr_setstacksize(&attributes, stack_size);
  if (detached) pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto* owned = new std::function<void()>(std::move(body));
  pthread_t thread{};
  const int error = pthread_create(&thread, &attributes, thread_main, owned);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete owned;
    return selvanite::fail(std::generic_category().message(error));
  }
  return thread;
}

}  // namespace

selvanite::Result<void> spawn_detached(std::function<void()> body, std::size_t stack_size) {
  auto started = start(std::move(body), stack_size, true);
  if (!started) return std::unexpected(started.error());
  return {};
}

selvanite::Result<void> run_on_thread(std::function<void()> body, std::size_t stack_size) {
  auto started = start(std::move(body), stack_size, false);
  if (!started) return std::unexpected(started.error());
  if (int error = pthread_join(*started, nullptr); error != 0) {
    return selvanite::fail(std::string(join_failure_prefix) + std::generic_category().message(error));
  }
  return {};
}

}  // namespace shell
