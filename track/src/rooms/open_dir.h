#pragma once
// A directory stream that closes itself.
#include <dirent.h>

#include <memory>

namespace selvanite::rooms {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

}  // namespace selvanite::rooms
