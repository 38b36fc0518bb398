#pragma once
// The INI form that the editor's config.ini and the world file share: lines of "[section]" and
// "key = value", where only spaces and tabs count as blanks around a name or a value.

#include <string_view>

inline constexpr std::string_view kIniBlanks = " \t";

// `text` without its leading and trailing spaces and tabs.
inline std::string_view trim_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(kIniBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kIniBlanks);
    return text.substr(first, last - first + 1);
}
