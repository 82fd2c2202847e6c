#pragma once
// A request body read piece by piece while it is sent, for a body too large to hold in memory
// (an upload of one very large file). Its length is fixed before the request starts and goes out
// as Content-Length: the body is never sent chunked.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/error.h"

namespace selvanite::net {

class BodySource {
 public:
  virtual ~BodySource() = default;
  // The exact number of bytes that read gives in all.
  [[nodiscard]] virtual std::uint64_t size() const = 0;
  // The next bytes into the buffer: how many (0 only once size bytes were given). An error (the
  // bytes cannot be had as announced) ends the request as failed.
  virtual Result<std::size_t> read(std::span<char> buffer) = 0;
};

}  // namespace selvanite::net
