#include "commands/open_url.h"

#include <system_error>

#include "lib/shell_commands.h"
#include "lib/text.h"
#include "platform/opener.h"

namespace velko {

namespace {

// A folder, not a link to one.
bool is_real_folder(const std::string& text) {
    if (text.empty()) return false;
    std::error_code error;
    return std::filesystem::symlink_status(text, error).type() == std::filesystem::file_type::directory;
}

}  // namespace

Opener system_opener() {
    return {[](const std::string& url) { return platform::open_url(url); },
            [](const std::filesystem::path& folder) { return platform::reveal_folder(folder); },
            [](const std::filesystem::path& folder) { return platform::explore_folder(folder); }};
}

Result<void> open_url_or_folder(const std::string& url, const Opener& opener) {
    // The system would read the text only up to the NUL: another folder or link than the one asked for.
    if (url.find('\0') != std::string::npos)
        return fail(format("打开 URL 失败: `{}` holds a NUL character", logged_text(url)));
    if (is_real_folder(url)) {
        std::error_code error;
        std::filesystem::path folder = std::filesystem::absolute(url, error);
        if (error) folder = url;
        // A failed reveal is not reported: the folder is opened instead.
        if (opener.reveal_folder(folder)) return ok();
        if (auto explored = opener.explore_folder(folder); !explored)
            return fail(format("打开 URL 失败: {}", explored.error()));
        return ok();
    }
    // A line break, an escape or a Unicode separator is never part of an address a person chose: the
    // handler would open another text than the one shown.
    if (holds_control_character(url))
        return fail(format("打开 URL 失败: `{}` holds a control character", logged_text(url)));
    if (!platform::opener_url_in_scope(url)) return fail(format("打开 URL 失败: not allowed by the opener scope: {}", url));
    if (auto opened = opener.open_url(url); !opened) return fail(format("打开 URL 失败: {}", opened.error()));
    return ok();
}

}  // namespace velko
