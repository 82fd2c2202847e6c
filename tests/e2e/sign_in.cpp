#include "sign_in.h"

#include <nlohmann/json.hpp>

namespace e2e {

void sign_in(selv_test::WebDriver& driver, const std::string& email, const std::string& password) {
  driver.execute(R"JS(
    const [fields] = arguments;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    for (const [selector, value] of Object.entries(fields)) {
      const input = document.querySelector(selector);
      input.focus();
      setValue.call(input, value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
      input.dispatchEvent(new Event('change', { bubbles: true }));
    }
  )JS",
                 nlohmann::json::array({{{"#login-email", email}, {"#login-password", password}}}));
  driver.click(driver.find_css("#login-submit"));
}

}  // namespace e2e
