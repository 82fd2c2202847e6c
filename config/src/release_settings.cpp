#include "config/release_settings.h"

namespace selvanite::config {

std::string_view release_endpoint() { return SELV_RELEASE_ENDPOINT; }

std::string_view update_pubkey() { return SELV_UPDATE_PUBKEY; }

}  // namespace selvanite::config
