#pragma once
// The page a window shows in place of its own once that page's process has ended again and again:
// what happened in a sentence, and a button that loads the window's page once more.
#include <string>
#include <string_view>

namespace shell::gtk {

// What the player reads, naming the program.
[[nodiscard]] std::string failure_text(std::string_view product);
inline constexpr std::string_view try_again_text = "Try again";

// A whole HTML document without outside resources; its button goes to `page_url`.
[[nodiscard]] std::string failure_page(std::string_view product, std::string_view page_url);

}  // namespace shell::gtk
