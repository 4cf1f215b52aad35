// The configuration value the shell is built with, made once on the configuration thread from the
// generated build-time settings and the embedded asset table.
#pragma once

#include "platform/app.h"

namespace velko {

platform::AppConfig build_app_config();

}  // namespace velko
