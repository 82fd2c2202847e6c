#include "gtk/failure_page.h"

#include <glib.h>

namespace shell::gtk {
namespace {

std::string escaped(std::string_view text) {
  gchar* markup = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  std::string out(markup);
  g_free(markup);
  return out;
}

}  // namespace

std::string failure_text(std::string_view product) {
  return "This window stopped working several times in a row. Try again, or restart " + std::string(product) +
         " if it happens again.";
}

std::string failure_page(std::string_view product, std::string_view page_url) {
  // A panel of its own, so that a window with a clear background (an overlay) shows it too. The
  // button takes the focus as soon as it is there, with the ring the keyboard sees everywhere else.
  return R"html(<!doctype html><html lang="en"><head><meta charset="utf-8"><style>
html,body{margin:0;height:100%;background:transparent;font:15px/1.5 Roboto,"Noto Sans",sans-serif}
body{display:flex;align-items:center;justify-content:center}
main{max-width:28em;padding:24px;border-radius:8px;background:#fff;color:#1f2329;box-shadow:0 2px 12px #0003}
p{margin:0 0 16px}
button{font:inherit;font-weight:500;padding:6px 16px;border:0;border-radius:4px;background:#fc4c02;color:#fff;cursor:pointer}
button:focus-visible{outline:2px solid #fc4c02;outline-offset:2px}
</style></head><body><main role="alert"><p>)html" +
         escaped(failure_text(product)) + R"html(</p><button id="try-again" type="button" data-page=")html" +
         escaped(page_url) + R"html(" onclick="location.assign(this.dataset.page)">)html" + escaped(try_again_text) +
         R"html(</button></main><script>document.getElementById("try-again").focus()</script></body></html>)html";
}

}  // namespace shell::gtk
