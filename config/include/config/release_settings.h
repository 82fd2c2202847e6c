#pragma once
// Where the update check asks for releases and the key that verifies their installers, as the
// build sets them (SELV_RELEASE_ENDPOINT, SELV_UPDATE_PUBKEY). A program built for a test may link
// its own definitions instead (both live in one object, so they are replaced together).
#include <string_view>

namespace selvanite::config {

// The release endpoint: a URL template ending in "/releases/{{target}}/{{arch}}/latest.json".
[[nodiscard]] std::string_view release_endpoint();
// The base64 text of the minisign public-key file (comment line with the key id, then the key).
[[nodiscard]] std::string_view update_pubkey();

}  // namespace selvanite::config
