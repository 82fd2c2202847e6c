#pragma once
// The delivery of the hand marks that the mark hotkey queues. A mark names the hand being played
// at a table at one moment; the hand is usually written to its file only later. So a mark waits
// (at most 180 s) while a file that may hold it has not changed since the mark, then goes to the
// web service with the recent text of every hand-history file of the twenty minutes before it.
// One that finds no hand or fails is tried again; from 600 s after the mark on, the first try that
// does not deliver it drops it with the notification "No hand found for the mark", unless the
// service could not be reached (no answer, a 5xx): such a try says nothing of the hand, so the mark
// waits, whatever its age, and the status shows why. The marks that wait are kept in "marks.json"
// (marks_file.h), so they are delivered after a restart by the same rules.
#include <chrono>
#include <functional>
#include <string>

#include "shell/app.h"
#include "sync/clocks.h"
#include "sync/shared.h"

namespace selvanite::sync {

inline constexpr double mark_first_try_after = 3;  // seconds after the mark
inline constexpr double mark_file_window = 1200;   // files written at most this long before the mark
inline constexpr double mark_wait_for_hand = 180;  // longest wait for the hand to be written
inline constexpr double mark_give_up_age = 600;
inline constexpr double mark_retry_written = 30;  // after a try at which every file had changed
inline constexpr double mark_retry = 5;           // after any other try
// Marks delivered or dropped in one pass are saved together: at most this often while the pass
// goes on, and once at its end. Each save writes every mark that waits, so saving after each one
// would cost the square of their number.
inline constexpr std::chrono::seconds mark_save_interval{1};

// A mark made at marked_at (UNIX seconds) on the window with that title, with an id of its own;
// it is first tried 3 s later.
[[nodiscard]] Mark new_mark(std::string title, double marked_at);

// Queues a mark made at marked_at (UNIX seconds) on the window with that title and saves the
// marks; it is first tried 3 s later.
void queue_mark(Shared& shared, std::string title, double marked_at);

// The hand-mark step of one sync tick at the wall time now (UNIX seconds). Signed out, nothing is
// tried and nothing dropped. The lock is held only to copy the due marks and to record each
// outcome; the walk, the reads, the requests and the notification run without it. The marks it
// delivers or drops are saved once mark_save_interval has passed on the monotonic clock since the
// step's last save, and at its end (a newly queued mark is saved at once, by queue_mark).
void marks_step(
    const shell::AppHandle& app, double now,
    const std::function<Instant()>& monotonic = [] { return std::chrono::steady_clock::now(); });

}  // namespace selvanite::sync
