// The look every dialog of the shell shares: the interface language of the window that asks, the pages'
// dark colours, and the user's pictures folder (home without one) to start in.
#pragma once

#include <QString>

namespace velko::platform::qt {

enum class DialogLanguage { chinese, english };

// The language a page's document tag names ("en", "zh-CN"); Chinese unless it says English.
DialogLanguage language_of_tag(const QString& tag);
// The user's pictures folder when it exists, else the home folder.
QString user_start_folder();

}  // namespace velko::platform::qt
