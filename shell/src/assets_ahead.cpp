#include "shell/assets_ahead.h"

#include <array>

namespace shell {

std::vector<std::string> named_files(std::string_view html) {
  std::vector<std::string> files;
  constexpr std::array<std::string_view, 2> attributes{" src=\"", " href=\""};
  for (std::size_t at = 0; at < html.size();) {
    std::size_t found = std::string_view::npos;
    std::size_t length = 0;
    for (const std::string_view attribute : attributes) {
      const std::size_t here = html.find(attribute, at);
      if (here < found) {
        found = here;
        length = attribute.size();
      }
    }
    if (found == std::string_view::npos) break;
    const std::size_t start = found + length;
    const std::size_t end = html.find('"', start);
    if (end == std::string_view::npos) break;
    const std::string_view value = html.substr(start, end - start);
    if (value.starts_with('/') && !value.starts_with("//")) files.emplace_back(value);
    at = end + 1;
  }
  return files;
}

void AssetsAhead::make(std::string_view page) {
  while (page.starts_with('/')) page.remove_prefix(1);  // as the window's address is made
  std::string path = "/" + std::string(page);
  AssetAnswer answer = answer_asset(m_table, path);
  const bool html = answer.status == 200 && answer.content_type == "text/html";
  const std::string text = html ? std::string(answer.body.begin(), answer.body.end()) : std::string();
  keep(std::move(path), std::move(answer));
  for (std::string& file : named_files(text)) {
    AssetAnswer named = answer_asset(m_table, file);
    keep(std::move(file), std::move(named));
  }
}

std::optional<AssetAnswer> AssetsAhead::take(std::string_view request_path) {
  const std::lock_guard lock(m_mutex);
  const auto found = m_made.find(request_path);
  if (found == m_made.end()) {
    m_asked.emplace(request_path);
    return std::nullopt;
  }
  AssetAnswer answer = std::move(found->second);
  m_made.erase(found);
  return answer;
}

void AssetsAhead::keep(std::string path, AssetAnswer&& answer) {
  const std::lock_guard lock(m_mutex);
  if (!m_asked.contains(path)) m_made.try_emplace(std::move(path), std::move(answer));
}

}  // namespace shell
