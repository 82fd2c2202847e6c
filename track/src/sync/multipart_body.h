#pragma once
// The body of a hand-history upload: one multipart/form-data part per file, every line ending in
// CRLF, each file's bytes exactly as read:
//   --BOUNDARY
//   Content-Disposition: form-data; name="LABEL"; filename="FILE NAME"
//   Content-Type: application/octet-stream
//
//   BYTES
// and the closing line --BOUNDARY--. Files are read into memory as they are added; a file larger
// than the stream limit stays open and is read while the request is sent, so memory stays
// bounded whatever a folder holds.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "net/body_source.h"
#include "sync/clocks.h"

namespace selvanite::sync {

// "selvanite" and the decimal digits of the wall time's 64 bits (UNIX seconds as a double):
// at 1700000000.25 "selvanite4744917124794810368"; before 1970 "selvanite0".
[[nodiscard]] std::string multipart_boundary(WallTime when);

// A name or file name as it stands between the quotes: '"', CR and LF become '_'.
[[nodiscard]] std::string form_field_text(std::string_view text);

class MultipartBody final : public net::BodySource {
 public:
  explicit MultipartBody(std::string boundary, std::uint64_t stream_above);
  ~MultipartBody() override;
  MultipartBody(const MultipartBody&) = delete;
  MultipartBody& operator=(const MultipartBody&) = delete;

  // Room for this many bytes of files read into memory (the streamed ones not counted), so the
  // body grows without copies.
  void reserve(std::uint64_t file_bytes, std::size_t files);
  // Adds the file's part, its bytes as the file holds them now. An error (with the system's
  // text) when it cannot be opened or read; nothing is added then.
  Result<void> add_file(const std::string& path, std::string_view name);
  // Adds the closing line; nothing may be added after it.
  void close();

  [[nodiscard]] const std::string& boundary() const { return m_boundary; }
  [[nodiscard]] std::size_t parts() const { return m_parts; }
  // Whether a file is read while the request is sent; otherwise bytes() is the whole body.
  [[nodiscard]] bool streams() const { return m_segments.size() > 1; }
  [[nodiscard]] std::string_view bytes() const;

  // BodySource: the whole body, streamed files included. A streamed file that has shrunk or fails
  // to read ends the request with an error naming it.
  [[nodiscard]] std::uint64_t size() const override { return m_size; }
  Result<std::size_t> read(std::span<char> buffer) override;
  // Why read gave up, once it has.
  [[nodiscard]] const std::optional<Error>& read_failure() const { return m_read_failure; }

 private:
  struct Segment;
  Segment& text_segment();
  void append_text(std::string_view text);

  std::string m_boundary;
  std::uint64_t m_stream_above;
  std::vector<std::unique_ptr<Segment>> m_segments;
  std::uint64_t m_size = 0;
  std::size_t m_parts = 0;
  std::size_t m_reading = 0;        // the segment being read
  std::uint64_t m_read_offset = 0;  // within it
  std::optional<Error> m_read_failure;
};

}  // namespace selvanite::sync
