#include "gtk/text_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using shell::gtk::text_stream_new;
using shell::gtk::text_stream_piece;

// The stream as WebKit reads a scheme's answer: one asynchronous read of 8 KiB after the other
// on the calling thread's main context, until a read hands out nothing.
struct AsyncReader {
  GMainContext* context = g_main_context_new();
  std::array<char, 8192> buffer{};
  std::string read;
  std::size_t reads = 0;
  std::size_t largest = 0;
  bool done = false;
  bool failed = false;

  ~AsyncReader() { g_main_context_unref(context); }

  static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto& self = *static_cast<AsyncReader*>(data);
    GError* error = nullptr;
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
    if (n < 0) {
      g_error_free(error);
      self.failed = self.done = true;
      return;
    }
    if (n == 0) {
      self.done = true;
      return;
    }
    ++self.reads;
    self.largest = std::max(self.largest, static_cast<std::size_t>(n));
    self.read.append(self.buffer.data(), static_cast<std::size_t>(n));
    self.next(G_INPUT_STREAM(source));
  }

  void next(GInputStream* stream) {
    g_input_stream_read_async(stream, buffer.data(), buffer.size(), G_PRIORITY_DEFAULT, nullptr, on_read, this);
  }

  void read_all(GInputStream* stream) {
    g_main_context_push_thread_default(context);
    next(stream);
    while (!done) g_main_context_iteration(context, TRUE);
    g_main_context_pop_thread_default(context);
  }
};

TEST(TextStream, HandsOutTheWholeTextInPiecesThatStayWithinOneMessage) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, text_stream_piece, text_stream_piece + 1, std::size_t{3} << 20}) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    GInputStream* stream = text_stream_new(text);
    AsyncReader reader;
    reader.read_all(stream);
    EXPECT_FALSE(reader.failed) << size;
    EXPECT_EQ(reader.read, text) << size;  // the pages already read and given back do not matter
    EXPECT_LE(reader.largest, text_stream_piece) << size;
    EXPECT_EQ(reader.reads, (size + text_stream_piece - 1) / text_stream_piece) << size;
    g_object_unref(stream);
  }
}

// GIO answers an asynchronous read of a stream that cannot be polled on a worker thread: one
// thread hop for each read of a large answer.
TEST(TextStream, IsReadWithoutWaitingSoNoReadGoesToAWorkerThread) {
  GInputStream* stream = text_stream_new("abcdef");
  ASSERT_TRUE(G_IS_POLLABLE_INPUT_STREAM(stream));
  auto* pollable = G_POLLABLE_INPUT_STREAM(stream);
  EXPECT_TRUE(g_pollable_input_stream_can_poll(pollable));
  EXPECT_TRUE(g_pollable_input_stream_is_readable(pollable));
  std::array<char, 4> buffer{};
  EXPECT_EQ(g_pollable_input_stream_read_nonblocking(pollable, buffer.data(), buffer.size(), nullptr, nullptr), 4);
  EXPECT_EQ(std::string(buffer.data(), 4), "abcd");
  EXPECT_EQ(g_input_stream_read(stream, buffer.data(), buffer.size(), nullptr, nullptr), 2);
  EXPECT_EQ(g_input_stream_read(stream, buffer.data(), buffer.size(), nullptr, nullptr), 0);
  g_object_unref(stream);
}

}  // namespace
