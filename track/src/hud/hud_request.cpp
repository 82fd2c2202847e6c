#include "hud/hud_request.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <utility>

#include "sync/api_base.h"

namespace selvanite::hud {

// Where the transfer thread leaves the answer; it outlives a request dropped before its answer.
struct HudRequest::Slot {
  Slot() : fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot() {
    if (fd >= 0) ::close(fd);
  }

  void put(net::Outcome outcome) {
    {
      const std::lock_guard lock(mutex);
      answer = std::move(outcome);
    }
    const std::uint64_t one = 1;
    if (fd >= 0) (void)::write(fd, &one, sizeof one);
  }

  std::mutex mutex;
  std::optional<net::Outcome> answer;
  int fd;
};

namespace {

// The request and the body it views, held by the transfer until it ends.
struct Sent {
  std::string body;
};

}  // namespace

std::unique_ptr<HudRequest> HudRequest::start(const std::optional<std::string>& token, std::string body,
                                              const net::Timeouts& timeouts, std::size_t max_reply) {
  auto sent = std::make_shared<Sent>(Sent{std::move(body)});
  net::WebRequest request;
  request.method = "POST";
  request.url = sync::api_base() + std::string(hud_route);
  request.token = token;
  request.content_type = "application/json";
  request.body = sent->body;
  request.timeouts = timeouts;
  request.max_body = max_reply;
  auto slot = std::make_shared<Slot>();
  std::unique_ptr<HudRequest> started(new HudRequest(request.url, slot));
  started->m_transfer =
      net::start_transfer(request, std::move(sent), [slot](net::Outcome outcome) { slot->put(std::move(outcome)); });
  return started;
}

HudRequest::~HudRequest() { net::cancel_transfer(m_transfer); }

int HudRequest::ready_fd() const { return m_slot->fd; }

std::optional<net::Outcome> HudRequest::take() {
  const std::lock_guard lock(m_slot->mutex);
  return std::exchange(m_slot->answer, std::nullopt);
}

Result<std::map<std::string, Json>> answered_tables(net::Outcome outcome, const std::string& url,
                                                    const std::vector<std::string>& labels, std::size_t max_reply) {
  const auto status_text = [&](std::uint16_t status) { return url + ": status code " + std::to_string(status); };
  const auto successful = [](std::uint16_t status) { return status >= 200 && status < 300; };
  if (!outcome) {
    const net::WebFailure& failure = outcome.error();
    // A status that is no success says more than what went wrong with its body.
    if (failure.answered && !successful(failure.status)) return fail(status_text(failure.status));
    if (failure.too_large) {
      return fail("the reply is refused: longer than " + std::to_string(max_reply) + " bytes");
    }
    return fail(failure.text);
  }
  // Redirects are not followed: a 3xx has no tables to read either.
  if (!successful(outcome->status)) return fail(status_text(outcome->status));
  return read_hud_reply(outcome->body, labels, max_reply);
}

}  // namespace selvanite::hud
