#include "config/build_config.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "lib/page_server.h"

namespace velko {
namespace {

TEST(BuildConfig, ThePolicyListsTheDirectivesInOrder) {
    const std::string policy = page_policy({}, "");
    EXPECT_EQ(
        "default-src 'self' velko: ipc: data: blob:; script-src 'self' 'unsafe-inline' blob:; "
        "style-src 'self' 'unsafe-inline'; font-src 'self' 'unsafe-inline' http: https: data: asset:; "
        "media-src 'self' blob: data: file: http: https:; "
        "connect-src 'self' velko: ipc: http://ipc.localhost blob: data: http: https: rtmp: ws: wss:; "
        "img-src 'self' file: http: https: data: blob: velko: asset:; frame-src 'self' " +
            std::string(config::cloud_api_origin),
        policy);
}

TEST(BuildConfig, HashesAndTheNonceGoToScriptSrcOnly) {
    const std::string_view hashes[] = {"'sha256-a'", "'sha256-b'"};
    const std::string policy = page_policy(hashes, "N0nce==");
    EXPECT_NE(std::string::npos,
              policy.find("script-src 'self' 'unsafe-inline' blob: 'sha256-a' 'sha256-b' 'nonce-N0nce=='; "));
    EXPECT_NE(std::string::npos, policy.find("style-src 'self' 'unsafe-inline'; "));
}

TEST(BuildConfig, OnlyTheGrantedShellCommandsAreAllowed) {
    std::size_t total = 0;
    for (const auto& group : config::shell_command_groups) total += group.count;
    EXPECT_EQ(109u, total);
    EXPECT_EQ(14u, config::shell_command_groups.size());
    struct Case {
        std::string_view name;
        bool allowed;
    } cases[] = {
        {"event.listen", true},
        {"event.emit_to", true},
        {"app.version", true},
        {"os.platform", true},
        {"http.fetch", true},
        {"opener.open_url", true},
        {"window.start_dragging", true},
        {"window.toggle_maximize", true},
        {"updater.check", true},
        // Window changes go through the application's own commands instead.
        {"window.set_size", false},
        {"window.show", false},
        {"window.close", false},
        {"window.set_always_on_top", false},
        {"window.set_fullscreen", false},
        {"get_current_window_name", false},
        {"", false},
        {"event.listen ", false},
        {"EVENT.LISTEN", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.allowed, config::shell_command_allowed(c.name)) << c.name;
}

TEST(BuildConfig, TheHttpScopeTakesTheTwoConfiguredOriginsExactly) {
    const std::string api(config::cloud_api_origin);
    const std::string update(config::update_manifest_origin);
    struct Case {
        std::string url;
        bool allowed;
    } cases[] = {
        {api, true},
        {api + "/", true},
        {api + "/v1/user/info?x=1", true},
        {api + "?q", true},
        {update + "/pcapp/releases/latest.json", true},
        {api + "0/v1", false},  // a longer port or host is another origin
        {api + ".evil.example/v1", false},
        {api + "@evil.example/", false},
        {"https://evil.example/" + api, false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.allowed, config::http_url_allowed(c.url)) << c.url;
}

TEST(BuildConfig, UpdaterEndpointAndKeyHaveTheirForms) {
    EXPECT_EQ(std::string(config::update_manifest_origin) + "/pcapp/releases/latest.json", config::update_endpoint);
    ASSERT_GE(sodium_init(), 0);
    const std::string_view key = config::updater_public_key;
    EXPECT_EQ(152u, key.size());
    std::string decoded(key.size(), '\0');
    std::size_t length = 0;
    ASSERT_EQ(0, sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), key.data(),
                                   key.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL));
    decoded.resize(length);
    ASSERT_TRUE(decoded.starts_with("untrusted comment: ")) << decoded;
    const std::size_t line_end = decoded.find('\n');
    ASSERT_NE(std::string::npos, line_end);
    const std::string key_line = decoded.substr(line_end + 1, decoded.find('\n', line_end + 1) - line_end - 1);
    unsigned char raw[64];
    std::size_t raw_length = 0;
    ASSERT_EQ(0, sodium_base642bin(raw, sizeof raw, key_line.data(), key_line.size(), nullptr, &raw_length, nullptr,
                                   sodium_base64_VARIANT_ORIGINAL));
    // Algorithm "Ed", an 8-byte key id and the 32-byte Ed25519 public key.
    EXPECT_EQ(42u, raw_length);
    EXPECT_EQ('E', raw[0]);
    EXPECT_EQ('d', raw[1]);
}

TEST(BuildConfig, IdentityAndScopes) {
    EXPECT_EQ("Velko Sports", config::product_name);
    EXPECT_EQ("3.2.2", config::version);
    EXPECT_EQ("com.velkoplay.live", config::identifier);
    EXPECT_EQ("velkoplay", config::company_name);
    EXPECT_EQ("velko-live", config::package_name);
    EXPECT_EQ((std::array<std::string_view, 4>{"mailto:*", "tel:*", "http://*", "https://*"}), config::opener_scope);
    EXPECT_EQ((std::array<std::string_view, 2>{config::cloud_api_origin, config::update_manifest_origin}),
              config::http_allowed_origins);
}

}  // namespace
}  // namespace velko

namespace velko {
namespace {

std::filesystem::path repository_root() {
    return std::filesystem::path(VELKO_SOURCE_DIR);
}

// Runs the configure step's settings check with a release-worthy set of values, one of them replaced.
int check_settings(const std::string& build_type, const std::string& name, const std::string& value) {
    const std::filesystem::path script = repository_root() / "config" / "settings_check.cmake";
    std::map<std::string, std::string> settings{
        {"VELKO_CLOUD_API_ORIGIN", "https://api.example.com"},
        {"VELKO_CLOUD_WS_ORIGIN", "wss://api.example.com/ws"},
        {"VELKO_STORAGE_ORIGIN", "https://oss.example.com"},
        {"VELKO_SCAN_LOGIN_ORIGIN", "https://scan.example.com"},
        {"VELKO_UPDATE_MANIFEST_ORIGIN", "https://oss.example.com"},
        {"VELKO_UPDATER_PUBLIC_KEY", "dW50cnVzdGVkIGNvbW1lbnQ6IG90aGVyIGtleQo="},
        {"VELKO_PACKAGE_AUTHORS", "example.com"},
        {"VELKO_CUSTOMER_SERVICE_URL", "https://help.example.com/chat?channel=pc"},
        {"VELKO_ICE_SERVERS", "stun:stun.example.com:19302"},
    };
    settings[name] = value;
    std::string command = "cmake -DCMAKE_BUILD_TYPE=" + build_type;
    for (const auto& [key, text] : settings) command += " '-D" + key + "=" + text + "'";
    command += " -P '" + script.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str());
}

// The setting's form of the stand-in's test key: the base64 text of its public-key file.
std::string test_public_key_setting() {
    std::ifstream in(repository_root() / "tests" / "standins" / "update_key" / "velko-test.pub", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text(sodium_base64_ENCODED_LEN(file.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.find('\0'));
    return text;
}

TEST(BuildConfig, AReleaseBuildRefusesCleartextOriginsOtherThanLoopbackAndTheTestKey) {
    ASSERT_GE(sodium_init(), 0);
    const std::string test_key = test_public_key_setting();
    ASSERT_EQ(152u, test_key.size());
    struct Case {
        std::string build_type;
        std::string name;
        std::string value;
        bool accepted;
    } cases[] = {
        {"Release", "VELKO_CLOUD_API_ORIGIN", "https://api.example.com", true},
        {"Release", "VELKO_CLOUD_API_ORIGIN", "http://api.example.com", false},
        {"Release", "VELKO_UPDATE_MANIFEST_ORIGIN", "http://oss.example.com", false},
        {"Release", "VELKO_CLOUD_WS_ORIGIN", "ws://api.example.com/ws", false},
        {"Release", "VELKO_CLOUD_API_ORIGIN", "http://127.0.0.1:18080", true},
        {"Release", "VELKO_CLOUD_API_ORIGIN", "http://localhost:18080", true},
        {"Release", "VELKO_CLOUD_API_ORIGIN", "http://127.0.0.1.example.com", false},
        {"RelWithDebInfo", "VELKO_CLOUD_API_ORIGIN", "http://api.example.com", true},
        // Whatever the build type, an origin is only scheme, host and port.
        {"Debug", "VELKO_CLOUD_API_ORIGIN", "https://api.example.com/", false},
        {"Debug", "VELKO_CLOUD_API_ORIGIN", "https://a\"b.example.com", false},
        {"Debug", "VELKO_CLOUD_API_ORIGIN", "javascript:alert(1)", false},
        {"Debug", "VELKO_UPDATER_PUBLIC_KEY", "not base64!", false},
        {"Release", "VELKO_UPDATER_PUBLIC_KEY", test_key, false},
        {"Debug", "VELKO_UPDATER_PUBLIC_KEY", test_key, true},
        // The customer-service link reaches a page's script: a web address with no quotes or spaces.
        {"Release", "VELKO_CUSTOMER_SERVICE_URL", "https://help.example.com/chat?channel=pc", true},
        {"Release", "VELKO_CUSTOMER_SERVICE_URL", "http://help.example.com/chat", false},
        {"Release", "VELKO_CUSTOMER_SERVICE_URL", "http://127.0.0.1:18082/customer-service", true},
        {"Debug", "VELKO_CUSTOMER_SERVICE_URL", "https://help.example.com/a\"b", false},
        {"Debug", "VELKO_CUSTOMER_SERVICE_URL", "https://help.example.com/a b", false},
        {"Debug", "VELKO_CUSTOMER_SERVICE_URL", "javascript:alert(1)", false},
        {"Debug", "VELKO_CUSTOMER_SERVICE_URL", "", false},
        // The remote-control peer's ICE servers: STUN or TURN addresses separated by blanks, or none.
        {"Release", "VELKO_ICE_SERVERS", "stun:a.example.com:19302 stun:b.example.com:19302", true},
        {"Release", "VELKO_ICE_SERVERS", "turns:[2001:db8::1]:443", true},
        {"Release", "VELKO_ICE_SERVERS", "", true},
        {"Debug", "VELKO_ICE_SERVERS", "https://a.example.com", false},
        {"Debug", "VELKO_ICE_SERVERS", "stun:a.example.com\"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.accepted, check_settings(c.build_type, c.name, c.value) == 0)
            << c.build_type << " " << c.name << "=" << c.value;
    }
}

}  // namespace
}  // namespace velko
