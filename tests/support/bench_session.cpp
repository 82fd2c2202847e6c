#include "support/bench_session.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "support/environment.h"

namespace {

std::unique_ptr<selv_test::XSession> session;

}  // namespace

namespace selv_test {

XSession& bench_session() { return *session; }

}  // namespace selv_test

int main(int argc, char** argv) {
  session = std::make_unique<selv_test::XSession>();
  selv_test::set_env("DISPLAY", session->display().c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  session.reset();
  return 0;
}
