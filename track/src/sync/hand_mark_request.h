#pragma once
// One hand mark sent to the web service: the time of the mark, the title of the table window and
// the recent text of the hand-history files that may hold the hand; the service finds the hand.
// The sync loop sends the marks of the mark hotkey (no hand id, the files of the last twenty
// minutes); the HUD sends a mark made on an overlay (the hand id, an empty title, the table's
// one file).
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rooms/history.h"

namespace selvanite::sync {

inline constexpr std::size_t most_mark_files = 16;
inline constexpr std::size_t most_mark_text = 8'388'608;  // bytes of file text in one mark

enum class MarkDelivery {
  delivered,  // the web service took the mark
  no_hand,    // no file text to send, or the service found no hand (422)
};

// A try that did not end with the service's verdict on the hand. unreachable: the service could
// not be asked (no connection, no whole answer, a time-out) or could not answer (5xx), so the try
// says nothing about the hand.
struct MarkFailure {
  std::string text;  // the player's text for it, as the sync status shows it
  bool unreachable = false;
};

// One file of a mark: its label and its recent text.
struct MarkFile {
  std::string path;  // the file's label, not its place on disk
  std::string text;
};

// The request body: {"files":[{"path","text"}...],"hand_id" (only when given),"marked_at" (the
// shortest decimal that reads back the same, null when not finite),"window_title"}, compact.
[[nodiscard]] std::string hand_mark_body(double marked_at, std::string_view window_title,
                                         const std::vector<MarkFile>& files, const std::optional<std::string>& hand_id);

// Reads the tails of the first 16 candidates in their order (an unreadable one is skipped but
// counts among the 16; no further file once the texts would pass 8 MiB with one already taken)
// and, when one was read, POSTs the mark to "/api/hand-marks" with the token. A 2xx answer is
// delivered, 422 no hand; any other status fails with the player's text for it ("Refused (302)",
// "Signed out", the service's "error"), no answer with "Offline (...)"; no answer and a 5xx are
// unreachable. Blocks for the reads and
// the request (up to the 300 s time-out): call it with no lock held. It never logs, retries or
// touches the sync state.
[[nodiscard]] std::expected<MarkDelivery, MarkFailure> post_hand_mark(const std::string& token, double marked_at,
                                                                      std::string_view window_title,
                                                                      std::span<const rooms::HistoryFile> candidates,
                                                                      const std::optional<std::string>& hand_id);

}  // namespace selvanite::sync
