#include "x11/pixels.h"

#include <bit>
#include <cstring>

namespace desktop::x11 {
namespace {

struct Format {
  int bits_per_pixel = 0;
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
};

Format format_of(Connection& c, std::uint8_t depth, xcb_visualid_t visual) {
  Format format;
  const xcb_setup_t* setup = xcb_get_setup(c.xcb());
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
    if (it.data->depth == depth) {
      format.bits_per_pixel = it.data->bits_per_pixel;
    }
  }
  for (auto d = xcb_screen_allowed_depths_iterator(&c.screen()); d.rem > 0; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
      if (v.data->visual_id == visual) {
        format.red = v.data->red_mask;
        format.green = v.data->green_mask;
        format.blue = v.data->blue_mask;
      }
    }
  }
  return format;
}

// A colour channel scaled to 8 bits.
std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) {
    return 0;
  }
  const int shift = std::countr_zero(mask);
  const int width = std::popcount(mask);
  const std::uint32_t value = (pixel & mask) >> shift;
  if (width >= 8) {
    return (value >> (width - 8)) & 0xFF;
  }
  return value * 255 / ((1u << width) - 1);
}

}  // namespace

selvanite::Result<Pixels> read_screen_pixels(Connection& c, Rect area) {
  Reply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(c.xcb(), xcb_get_geometry(c.xcb(), c.root()), nullptr));
  if (!root) {
    return selvanite::fail("the screen cannot be read");
  }
  const Rect screen{0, 0, root->width, root->height};
  const bool inside = area.width > 0 && area.height > 0 && area.width <= 0x7fff && area.height <= 0x7fff &&
                      screen.contains(Point{area.x, area.y}) &&
                      screen.contains(Point{area.x + area.width - 1, area.y + area.height - 1});
  if (!inside) {
    return selvanite::fail("the area is outside the screen");
  }
  auto pixels = read_drawable_pixels(c, c.root(), c.screen().root_visual, area);
  if (!pixels) {
    return selvanite::fail("the screen's " + pixels.error().text);
  }
  return pixels;
}

selvanite::Result<Pixels> read_drawable_pixels(Connection& c, xcb_drawable_t drawable, xcb_visualid_t visual,
                                               Rect area) {
  Reply<xcb_generic_error_t> error;
  xcb_generic_error_t* raw_error = nullptr;
  Reply<xcb_get_image_reply_t> image(
      xcb_get_image_reply(c.xcb(),
                          xcb_get_image(c.xcb(), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(area.x),
                                        static_cast<std::int16_t>(area.y), static_cast<std::uint16_t>(area.width),
                                        static_cast<std::uint16_t>(area.height), 0xFFFFFFFFu),
                          &raw_error));
  error.reset(raw_error);
  if (!image) {
    return selvanite::fail("pixels cannot be read (X error " + std::to_string(error ? error->error_code : 0) + ")");
  }
  const Format format = format_of(c, image->depth, visual);
  if (format.bits_per_pixel != 32) {
    return selvanite::fail("pixel format is not supported (" + std::to_string(format.bits_per_pixel) +
                           " bits per pixel)");
  }
  const std::uint8_t* data = xcb_get_image_data(image.get());
  const auto length = static_cast<std::size_t>(xcb_get_image_data_length(image.get()));
  const std::size_t count = static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height);
  if (length < count * 4) {
    return selvanite::fail("pixels came back short");
  }
  const bool msb_first = xcb_get_setup(c.xcb())->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  Pixels pixels{area.width, area.height, std::vector<std::uint32_t>(count)};
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* b = data + i * 4;
    const std::uint32_t pixel =
        msb_first ? (std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3])
                  : (std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0]);
    pixels.rgb[i] = channel(pixel, format.red) << 16 | channel(pixel, format.green) << 8 | channel(pixel, format.blue);
  }
  return pixels;
}

}  // namespace desktop::x11
