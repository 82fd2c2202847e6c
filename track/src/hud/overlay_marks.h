#pragma once
// A hand marked from an overlay's star: the command answers at once and a short-lived thread of
// its own finds the overlay's hand-history file, posts the mark with the hand's id (one file, an
// empty window title), counts a delivered mark like a hotkey's, and sends the overlay a fresh
// payload whatever came of it, so that its star settles. One attempt, never queued or retried.
#include <string>

#include "shell/app.h"

namespace selvanite::hud {

struct MarkJob {
  std::string overlay_label;
  std::string file_label;  // the overlay's file when the star was clicked
  std::string hand_id;
};

// The command: nothing happens for a label of no overlay; otherwise the worker starts.
void hud_mark(const shell::AppHandle& app, const std::string& label, std::string hand_id);

// The worker's whole run (the thread's body).
void hud_mark_worker(const shell::AppHandle& app, const MarkJob& job);

}  // namespace selvanite::hud
