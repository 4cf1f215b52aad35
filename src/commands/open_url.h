// open_url_to_browser's rule: existing folders go to the file manager, URLs of the opener's scope
// ("mailto:", "tel:", "http://", "https://") to their default handler, anything else is refused.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "lib/result.h"

namespace velko {

// The desktop calls the rule uses; tests put recorders in their place.
struct Opener {
    std::function<Result<void>(const std::string& url)> open_url;
    std::function<Result<void>(const std::filesystem::path& folder)> reveal_folder;
    std::function<Result<void>(const std::filesystem::path& folder)> explore_folder;
};

Opener system_opener();

// The failure text is the command's: "打开 URL 失败: {}".
Result<void> open_url_or_folder(const std::string& url, const Opener& opener);

}  // namespace velko
