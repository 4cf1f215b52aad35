#include "lib/app_config.h"

#include "config/build_config.h"
#include "lib/page_server.h"

namespace velko {

platform::AppConfig build_app_config() {
    platform::AppConfig config;
    config.product_name = std::string(config::product_name);
    config.version = std::string(config::version);
    config.identifier = std::string(config::identifier);
    config.serve_page = [](std::string_view path) { return serve_page(path); };
    return config;
}

}  // namespace velko
