// A stand-in for the program's own use of "state.json", run as a child process by the tests, so
// that they can run it as another user (setpriv) or kill it in the middle of a save.
//   state_probe start PATH      takes the state as setup does (shared_at_start), adds the custom
//                               folder "new" (a save), waits for the write and prints
//                               "custom=N unreadable=0|1" (N: the folders read at start)
//   state_probe churn PATH N    saves again and again, by turns a state of N sent files with the
//                               custom folder "big" and one of one sent file with "small"; writes
//                               one byte on descriptor 3 as each save begins
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sync/shared.h"
#include "sync/state_file.h"
#include "sync/state_writer.h"

using namespace selvanite::sync;

namespace {

int start(const std::filesystem::path& path) {
  Shared shared = shared_at_start(path);
  if (!shared.writer) return 2;
  const std::size_t loaded = shared.custom.size();
  const bool unreadable = shared.keep_unreadable_file;
  edit_custom_folders(shared, "new", true);
  save_state(shared);
  shared.writer->flush();
  std::printf("custom=%zu unreadable=%d\n", loaded, unreadable ? 1 : 0);
  return 0;
}

SentFiles files(std::size_t count) {
  SentFiles sent;
  sent.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    sent["/home/player/hh/PokerStars/HH20240101 Table " + std::to_string(i) + " No Limit Hold'em.txt"] = {
        i * 1021, 1700000000 + i};
  }
  return sent;
}

int churn(const std::filesystem::path& path, std::size_t count) {
  const SentFiles big = files(count);
  const SentFiles small = files(1);
  auto writer = StateWriter::start();
  if (!writer) return 2;
  Shared shared;
  shared.state_path = path;
  shared.writer = *writer;
  for (std::size_t round = 0;; ++round) {
    const bool is_big = round % 2 == 0;
    shared.custom = {is_big ? "big" : "small"};
    shared.sent = is_big ? big : small;
    const char beat = 1;
    if (::write(3, &beat, 1) != 1) return 3;
    save_state(shared);
    shared.writer->flush();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "start") == 0) return start(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "churn") == 0) return churn(argv[2], std::stoul(argv[3]));
  std::fprintf(stderr, "usage: state_probe start PATH | churn PATH N\n");
  return 2;
}
