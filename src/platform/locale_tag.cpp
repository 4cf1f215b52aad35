#include <algorithm>

#include "platform/system.h"

namespace velko::platform {

std::string locale_tag_of(std::string_view posix_locale) {
    std::string_view name = posix_locale.substr(0, posix_locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "en-US";
    std::string tag(name);
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

}  // namespace velko::platform
