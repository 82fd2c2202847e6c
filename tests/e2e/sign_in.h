#pragma once
// The player's sign-in through the login card of the program's main page.
#include <string>

#include "support/webdriver.h"

namespace e2e {

// Types the e-mail and password into the login card as the player would (input events the page
// hears) and presses "Sign In".
void sign_in(selv_test::WebDriver& driver, const std::string& email, const std::string& password);

}  // namespace e2e
