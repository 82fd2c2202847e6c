#include "hosted_stand_in.h"

#include <fstream>
#include <stdexcept>

namespace e2e {

using namespace std::chrono_literals;
using nlohmann::json;

HostedStandIn::HostedStandIn(const std::filesystem::path& folder)
    : m_record(folder / "stand-in.jsonl"),
      m_process({"node", HOSTED_STAND_IN_SCRIPT, HOSTED_SERVICE_MODULE, SELV_STAND_IN_PORT, m_record.string()},
                selv_test::current_environment(), folder / "stand-in.log") {
  const auto listening = [&] { return m_process.log_text().find("listening ") != std::string::npos; };
  const bool up = eventually([&] { return !m_process.running() || listening(); }, 30s);
  if (!up || !m_process.running()) {
    throw std::runtime_error("the hosted-service stand-in did not start: " + m_process.log_text());
  }
}

std::vector<json> HostedStandIn::exchanges() const {
  std::vector<json> lines;
  std::ifstream in(m_record);
  for (std::string line; std::getline(in, line);) {
    json parsed = json::parse(line, nullptr, false);
    if (!parsed.is_discarded()) lines.push_back(std::move(parsed));
  }
  return lines;
}

std::vector<json> HostedStandIn::recorded(const std::string& kind, const std::string& method,
                                          const std::string& path) const {
  std::vector<json> found;
  for (json& line : exchanges()) {
    if (line.value("kind", "") == kind && line.value("method", "") == method && line.value("path", "") == path) {
      found.push_back(std::move(line));
    }
  }
  return found;
}

std::vector<json> HostedStandIn::stored_prefs(const std::string& key) const {
  std::vector<json> payloads;
  for (const json& upsert : recorded("request", "POST", "/rest/v1/user_viewer_prefs")) {
    const json& body = upsert["body"];
    const auto take = [&](const json& row) {
      if (row.is_object() && row.value("key", "") == key && row.contains("payload")) payloads.push_back(row["payload"]);
    };
    if (body.is_array()) {
      for (const json& row : body) take(row);
    } else {
      take(body);
    }
  }
  return payloads;
}

std::string HostedStandIn::dump() const {
  std::string text;
  for (const json& line : exchanges()) text += line.dump() + "\n";
  return text;
}

}  // namespace e2e
