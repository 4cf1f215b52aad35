#include "windows/external_url.h"

#include <string>

#include "lib/text.h"

namespace velko {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Characters no host may hold (besides the brackets of an IPv6 literal).
bool is_forbidden_in_host(char c) {
    return std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

Result<void> check_port(std::string_view port) {
    if (port.size() > 5) return fail("invalid port number");
    for (char c : port)
        if (!is_digit(c)) return fail("invalid port number");
    if (!port.empty() && std::stoul(std::string(port)) > 65535) return fail("invalid port number");
    return ok();
}

}  // namespace

Result<void> check_external_url(std::string_view url) {
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return fail("invalid character in URL");

    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return fail("relative URL without a base");
    for (char c : url.substr(0, colon))
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.')
            return fail("relative URL without a base");
    std::string scheme = lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https")
        return fail(format("scheme `{}` is not allowed: only http and https pages may be shown", scheme));

    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return fail("expected `//` after the scheme");
    rest.remove_prefix(2);
    // The authority ends where the path, query or fragment starts; web engines take "\" for "/" here.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view host = authority;
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return fail("invalid IPv6 address");
        for (char c : authority.substr(1, close - 1))
            if (!is_digit(c) && !is_alpha(c) && c != ':' && c != '.') return fail("invalid IPv6 address");
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return fail("invalid IPv6 address");
            port = after.substr(1);
        }
    } else if (auto port_colon = authority.find(':'); port_colon != std::string_view::npos) {
        host = authority.substr(0, port_colon);
        port = authority.substr(port_colon + 1);
    }
    if (host.empty() || host == "[]") return fail("empty host");
    if (host.front() != '[')
        for (char c : host)
            if (is_forbidden_in_host(c)) return fail("invalid domain character");
    return check_port(port);
}

}  // namespace velko
