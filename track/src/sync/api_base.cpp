#include "sync/api_base.h"

#include <cstdlib>

#include "base/text.h"

namespace selvanite::sync {

std::string api_base() {
  if (const char* value = std::getenv("SELVANITE_API"); value && text::is_utf8(value)) {
    std::string base(value);
    // Every route begins with "/": a base that ends in one would give "//api/...".
    if (base.ends_with('/')) base.pop_back();
    return base;
  }
  return std::string(default_api_base);
}

}  // namespace selvanite::sync
