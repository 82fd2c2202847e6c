// A launch of a program that uses the single-instance plugin, for the hand-over tests.
//   single_instance_probe IDENTIFIER [ARG...]
// Exit codes: 0 when it handed over to a running instance (the plugin ends the process),
// 3 when it became the first instance, 101 when the plugin's start failed, 4 when the probe itself
// failed before the plugin decided (an exception, which would otherwise abort with a signal).
// Its data folder is $XDG_DATA_HOME/IDENTIFIER; without XDG_DATA_HOME it has none.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "shell/context.h"
#include "shell/plugins.h"
#include "shell/testing/fake_app.h"

int main(int argc, char** argv) try {
  if (argc < 2) return 2;
  shell::Context context;
  context.identifier = argv[1];
  std::vector<std::string> args{argv[0]};
  for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
  auto fake = std::make_shared<shell::testing::FakeApp>(context, args);
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr) {  // NOLINT(concurrency-mt-unsafe)
    fake->set_data_dir(std::filesystem::path(data) / argv[1]);
  } else {
    fake->fail_data_dir(true);
  }
  auto plugin = shell::make_single_instance({});
  const auto started = plugin->start(shell::AppHandle(fake));
  if (!started) {
    std::fprintf(stderr, "%s\n", started.error().text.c_str());
    return 101;
  }
  return 3;
} catch (const std::exception& error) {
  std::fprintf(stderr, "%s\n", error.what());
  return 4;
}
