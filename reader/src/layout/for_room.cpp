#include <cstdlib>

#include "base/log.h"
#include "base/text.h"
#include "layout_documents.h"
#include "reader/layout.h"

namespace selvanite::reader {
namespace {

// The built-in documents are part of the build: one that does not read is a fault of the
// program, never a condition to hand back as "no layout".
[[noreturn]] void document_fault(std::string_view name, const Error& error) {
  write_stderr_line(std::string(name) + " is the crate's own: " + error.text);
  std::abort();
}

Layout read_own(std::string_view name, std::string_view document) {
  auto layout = read_layout(document);
  if (!layout) document_fault(name, layout.error());
  return std::move(*layout);
}

}  // namespace

std::optional<Layout> for_room(std::string_view room) {
  const std::string lowered = text::lower(room);
  if (lowered.find("winamax") != std::string::npos) return read_own("assets/winamax.json", documents::winamax());
  if (lowered.find("ipoker") != std::string::npos) return read_own("assets/ipoker.json", documents::ipoker());
  return std::nullopt;
}

}  // namespace selvanite::reader
