#include "net/transfers.h"

#include <sys/resource.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "exchange.h"

namespace selvanite::net {
namespace {

struct Transfer {
  TransferId id = 0;
  std::unique_ptr<Exchange> exchange;
  std::shared_ptr<const void> keep;
  TransferDone done;
};

void finish(Transfer& transfer, Outcome outcome) {
  try {
    transfer.done(std::move(outcome));
  } catch (...) {
    // The receiver's failure is its own; the loop goes on with the other transfers.
  }
}

// A socket per waiting transfer: the usual limit of 1024 descriptors would stop new ones.
void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? rlim_t{65536} : std::min<rlim_t>(limit.rlim_max, 65536);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

class TransferLoop {
 public:
  // Never destroyed: its thread runs for the life of the process.
  static TransferLoop* instance() {
    static TransferLoop* loop = []() -> TransferLoop* {
      auto* made = new TransferLoop();
      if (made->m_multi && made->start_thread()) return made;
      if (made->m_multi) curl_multi_cleanup(made->m_multi);
      delete made;
      return nullptr;
    }();
    return loop;
  }

  TransferId add(std::unique_ptr<Transfer> transfer) {
    const TransferId id = ++m_last_id;
    transfer->id = id;
    ++m_running;
    {
      const std::lock_guard lock(m_mutex);
      m_incoming.push_back(std::move(transfer));
    }
    curl_multi_wakeup(m_multi);
    return id;
  }

  void cancel(TransferId id) {
    {
      const std::lock_guard lock(m_mutex);
      m_cancelled.push_back(id);
    }
    curl_multi_wakeup(m_multi);
  }

  [[nodiscard]] std::size_t running() const { return m_running.load(); }

 private:
  TransferLoop() {
    init_curl();
    raise_descriptor_limit();
    m_multi = curl_multi_init();
    if (m_multi) curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, long{CURLPIPE_NOTHING});
  }

  bool start_thread() {
    try {
      std::thread([this] { run(); }).detach();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  void run() {
    for (;;) {
      try {
        tick();
      } catch (...) {
        // One bad round never ends the loop: every later transfer depends on it.
      }
    }
  }

  void tick() {
    std::vector<std::unique_ptr<Transfer>> incoming;
    std::vector<TransferId> cancelled;
    {
      const std::lock_guard lock(m_mutex);
      incoming.swap(m_incoming);
      cancelled.swap(m_cancelled);
    }
    for (auto& transfer : incoming) {
      CURL* easy = transfer->exchange->handle();
      // Each transfer on a connection of its own, as a blocking request would have.
      curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
      if (const CURLMcode added = curl_multi_add_handle(m_multi, easy); added != CURLM_OK) {
        --m_running;
        finish(*transfer, std::unexpected(WebFailure{curl_multi_strerror(added), false, 0}));
        continue;
      }
      m_ids.emplace(transfer->id, easy);
      m_active.emplace(easy, std::move(transfer));
    }
    for (const TransferId id : cancelled) {
      if (const auto found = m_ids.find(id); found != m_ids.end()) {
        end(found->second, std::unexpected(WebFailure{"cancelled", false, 0}));
      }
    }
    int still_running = 0;
    curl_multi_perform(m_multi, &still_running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      const CURLcode result = message->data.result;
      end(easy, result);
    }
    curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
  }

  // Takes the transfer off the loop (a connection still open is closed with its handle) and hands
  // on its outcome: the exchange's for a code, else the failure given.
  void end(CURL* easy, std::variant<CURLcode, Outcome> how) {
    curl_multi_remove_handle(m_multi, easy);
    auto found = m_active.find(easy);
    if (found == m_active.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    m_active.erase(found);
    m_ids.erase(transfer->id);
    Outcome outcome = std::holds_alternative<CURLcode>(how) ? transfer->exchange->outcome(std::get<CURLcode>(how))
                                                            : std::move(std::get<Outcome>(how));
    transfer->exchange.reset();
    --m_running;
    finish(*transfer, std::move(outcome));
  }

  CURLM* m_multi = nullptr;
  std::mutex m_mutex;
  std::vector<std::unique_ptr<Transfer>> m_incoming;
  std::vector<TransferId> m_cancelled;
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> m_active;  // the loop's thread only
  std::unordered_map<TransferId, CURL*> m_ids;                    // the loop's thread only
  std::atomic<std::size_t> m_running{0};
  std::atomic<TransferId> m_last_id{0};
};

}  // namespace

TransferId start_transfer(const WebRequest& request, std::shared_ptr<const void> keep, TransferDone done) {
  auto transfer = std::make_unique<Transfer>();
  transfer->keep = std::move(keep);
  transfer->done = std::move(done);
  auto exchange = Exchange::make(request);
  if (!exchange) {
    finish(*transfer, std::unexpected(std::move(exchange.error())));
    return 0;
  }
  transfer->exchange = std::move(*exchange);
  TransferLoop* loop = TransferLoop::instance();
  if (!loop) {
    finish(*transfer, std::unexpected(WebFailure{"the transfer thread could not start", false, 0}));
    return 0;
  }
  return loop->add(std::move(transfer));
}

void cancel_transfer(TransferId id) {
  if (id == 0) return;
  if (TransferLoop* loop = TransferLoop::instance()) loop->cancel(id);
}

std::size_t running_transfers() {
  TransferLoop* loop = TransferLoop::instance();
  return loop ? loop->running() : 0;
}

}  // namespace selvanite::net
