// The configuration value the shell is built with, made once on the configuration thread from the
// generated build-time settings and the embedded asset table.
#pragma once

#include <string>

#include "platform/app.h"

namespace velko {

platform::AppConfig build_app_config();

// The settings handed to every page: the cloud API, WebSocket, storage and scan-login origins and the
// customer-service link, as one compact JSON object.
std::string page_config_json();

}  // namespace velko
