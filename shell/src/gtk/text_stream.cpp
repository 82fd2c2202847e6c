#include "gtk/text_stream.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace shell::gtk {
namespace {

// Read memory is given back in steps of this size, whole pages only.
constexpr std::size_t release_step = std::size_t{1} << 20;

struct TextStream {
  GInputStream parent;
  std::string* text;
  std::size_t read;      // bytes handed out
  std::size_t released;  // bytes whose pages were given back
};

struct TextStreamClass {
  GInputStreamClass parent_class;
};

void text_stream_pollable_init(GPollableInputStreamInterface* iface);

// Pollable: GIO answers an asynchronous read of a stream that is not on a worker thread, a thread
// hop for each of the tens of thousands of reads of a large answer.
G_DEFINE_TYPE_WITH_CODE(TextStream, text_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, text_stream_pollable_init))

// The whole pages of [from, to) within the text go back to the system. They are never read again;
// the text's allocation stays until the stream goes.
void release(TextStream* stream, std::size_t to) {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<std::uintptr_t>(stream->text->data());
  const std::uintptr_t first = (base + stream->released + page - 1) / page * page;
  const std::uintptr_t last = (base + to) / page * page;
  // The page's address from the text's own pointer: a pointer made from an integer loses its provenance.
  if (last > first) (void)madvise(stream->text->data() + (first - base), last - first, MADV_DONTNEED);
  stream->released = to;
}

gssize text_stream_read(GInputStream* input, void* buffer, gsize count, GCancellable*, GError**) {
  auto* stream = reinterpret_cast<TextStream*>(input);
  const std::size_t size = stream->text->size();  // none once closed
  const std::size_t left = stream->read < size ? size - stream->read : 0;
  const std::size_t n = std::min({static_cast<std::size_t>(count), left, text_stream_piece});
  std::memcpy(buffer, stream->text->data() + stream->read, n);
  stream->read += n;
  if (stream->read - stream->released >= release_step) release(stream, stream->read);
  return static_cast<gssize>(n);
}

// The text is all there: a read never waits.
gboolean text_stream_is_readable(GPollableInputStream*) { return TRUE; }

GSource* text_stream_create_source(GPollableInputStream* input, GCancellable* cancellable) {
  GSource* ready = g_timeout_source_new(0);
  GSource* source = g_pollable_source_new_full(input, ready, cancellable);
  g_source_unref(ready);
  return source;
}

gssize text_stream_read_nonblocking(GPollableInputStream* input, void* buffer, gsize count, GError** error) {
  return text_stream_read(G_INPUT_STREAM(input), buffer, count, nullptr, error);
}

void text_stream_pollable_init(GPollableInputStreamInterface* iface) {
  iface->is_readable = text_stream_is_readable;
  iface->create_source = text_stream_create_source;
  iface->read_nonblocking = text_stream_read_nonblocking;
}

gboolean text_stream_close(GInputStream* input, GCancellable*, GError**) {
  auto* stream = reinterpret_cast<TextStream*>(input);
  std::string().swap(*stream->text);
  return TRUE;
}

void text_stream_finalize(GObject* object) {
  delete reinterpret_cast<TextStream*>(object)->text;
  G_OBJECT_CLASS(text_stream_parent_class)->finalize(object);
}

void text_stream_class_init(TextStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = text_stream_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = text_stream_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = text_stream_close;
}

void text_stream_init(TextStream* stream) {
  stream->text = new std::string();
  stream->read = 0;
  stream->released = 0;
}

}  // namespace

GInputStream* text_stream_new(std::string text) {
  auto* stream = static_cast<TextStream*>(g_object_new(text_stream_get_type(), nullptr));
  *stream->text = std::move(text);
  return G_INPUT_STREAM(stream);
}

}  // namespace shell::gtk
