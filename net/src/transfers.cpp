#include "net/transfers.h"

#include <sys/resource.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "exchange.h"

namespace selvanite::net {
namespace {

struct Transfer {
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

  void add(std::unique_ptr<Transfer> transfer) {
    ++m_running;
    {
      const std::lock_guard lock(m_mutex);
      m_incoming.push_back(std::move(transfer));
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
    {
      const std::lock_guard lock(m_mutex);
      incoming.swap(m_incoming);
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
      m_active.emplace(easy, std::move(transfer));
    }
    int still_running = 0;
    curl_multi_perform(m_multi, &still_running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      const CURLcode result = message->data.result;
      curl_multi_remove_handle(m_multi, easy);
      auto found = m_active.find(easy);
      if (found == m_active.end()) continue;
      std::unique_ptr<Transfer> transfer = std::move(found->second);
      m_active.erase(found);
      Outcome outcome = transfer->exchange->outcome(result);
      transfer->exchange.reset();
      --m_running;
      finish(*transfer, std::move(outcome));
    }
    curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
  }

  CURLM* m_multi = nullptr;
  std::mutex m_mutex;
  std::vector<std::unique_ptr<Transfer>> m_incoming;
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> m_active;  // the loop's thread only
  std::atomic<std::size_t> m_running{0};
};

}  // namespace

void start_transfer(const WebRequest& request, std::shared_ptr<const void> keep, TransferDone done) {
  auto transfer = std::make_unique<Transfer>();
  transfer->keep = std::move(keep);
  transfer->done = std::move(done);
  auto exchange = Exchange::make(request);
  if (!exchange) return finish(*transfer, std::unexpected(std::move(exchange.error())));
  transfer->exchange = std::move(*exchange);
  TransferLoop* loop = TransferLoop::instance();
  if (!loop) return finish(*transfer, std::unexpected(WebFailure{"the transfer thread could not start", false, 0}));
  loop->add(std::move(transfer));
}

std::size_t running_transfers() {
  TransferLoop* loop = TransferLoop::instance();
  return loop ? loop->running() : 0;
}

}  // namespace selvanite::net
