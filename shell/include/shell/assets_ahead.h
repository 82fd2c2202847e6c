#pragma once
// Answers of the page origin made before they are asked for. A window's page asks first for its
// HTML and then for the files that HTML names (its entry script, the modules it preloads, its
// style sheet); made ahead on another thread, each is ready when asked, not decompressed on the
// event loop while the page waits for it.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.h"

namespace shell {

// The paths of the page origin ("/assets/x.js") that an HTML text names as src or href values, in
// the order they appear; values of another origin or relative ones are left out.
[[nodiscard]] std::vector<std::string> named_files(std::string_view html);

// Safe from any thread.
class AssetsAhead {
 public:
  explicit AssetsAhead(const PageTable& table) : m_table(table) {}

  // Makes the answers for a page ("track.html") and for the files its HTML names.
  void make(std::string_view page);
  // The answer made ahead for a request path, handed out once; none when it was not made (a path
  // asked for before its answer is made is then never kept).
  [[nodiscard]] std::optional<AssetAnswer> take(std::string_view request_path);

 private:
  void keep(std::string path, AssetAnswer&& answer);

  PageTable m_table;
  std::mutex m_mutex;
  std::map<std::string, AssetAnswer, std::less<>> m_made;  // by request path
  std::set<std::string, std::less<>> m_asked;
};

}  // namespace shell
