// Labels of the windows requested on a "/plugin/" route: recorded by the window service, read by the hub
// when the director console goes away. Appended without duplicates, never shrunk.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace velko {

struct PluginWindows {
    std::mutex mutex;
    std::vector<std::string> labels;

    // True when the label was added (it was not in the list yet).
    bool add(const std::string& label) {
        std::lock_guard lock(mutex);
        if (std::find(labels.begin(), labels.end(), label) != labels.end()) return false;
        labels.push_back(label);
        return true;
    }

    std::vector<std::string> snapshot() {
        std::lock_guard lock(mutex);
        return labels;
    }
};

}  // namespace velko
