#pragma once
// Bytes held in memory as an anonymous in-memory file (memfd): filled piece by piece as they
// arrive, read back piece by piece or mapped whole, and copied into a file on disk by the kernel
// without passing through the program's memory again. Move-only; an empty one holds no file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace selvanite {

class MemoryFile {
 public:
  MemoryFile() = default;
  MemoryFile(MemoryFile&& other) noexcept;
  MemoryFile& operator=(MemoryFile&& other) noexcept;
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile();

  // A file holding a copy of the bytes.
  [[nodiscard]] static Result<MemoryFile> from(std::span<const std::uint8_t> bytes);

  [[nodiscard]] std::size_t size() const { return m_size; }
  [[nodiscard]] bool empty() const { return m_size == 0; }

  // Adds bytes at the end (the first call creates the in-memory file).
  Result<void> append(std::span<const std::uint8_t> bytes);
  // Drops the content; the memory goes back to the system.
  Result<void> clear();

  // Calls `piece` with the content in consecutive pieces, in order.
  Result<void> for_each_piece(const std::function<void(std::span<const std::uint8_t>)>& piece) const;
  // Calls `whole` with the whole content mapped read-only (no copy).
  Result<void> with_view(const std::function<void(std::span<const std::uint8_t>)>& whole) const;
  // The content as a vector (a copy: for small contents).
  [[nodiscard]] Result<std::vector<std::uint8_t>> bytes() const;
  // Writes the whole content into the open file `fd` at its position.
  Result<void> copy_to(int fd) const;

 private:
  int m_fd = -1;
  std::size_t m_size = 0;
};

}  // namespace selvanite
