#include "lib/app_config.h"

#include "config/build_config.h"
#include "config/remote_config.h"
#include "lib/json.h"
#include "lib/page_server.h"

namespace velko {

std::string page_config_json() {
    JsonValue settings = JsonValue::object();
    settings["cloudApiOrigin"] = std::string(config::cloud_api_origin);
    settings["cloudWsOrigin"] = std::string(config::cloud_ws_origin);
    settings["storageOrigin"] = std::string(config::storage_origin);
    settings["scanLoginOrigin"] = std::string(config::scan_login_origin);
    settings["customerServiceUrl"] = std::string(config::customer_service_url);
    settings["iceServers"] = std::string(config::ice_servers);
    return dump_compact(settings);
}

platform::AppConfig build_app_config() {
    platform::AppConfig config;
    config.product_name = std::string(config::product_name);
    config.version = std::string(config::version);
    config.identifier = std::string(config::identifier);
    config.serve_page = [](std::string_view path) { return serve_page(path); };
    config.page_config_json = page_config_json();
    return config;
}

}  // namespace velko
