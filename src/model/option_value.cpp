/*
 * Reads an option's text as a number and raises the error for a rejected one.
 */
#include "model/option_value.h"

#include <charconv>
#include <stdexcept>

std::optional<long long> whole_number(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing "12a" gives 12 without an error, so only the end check rejects it.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

void refuse_option_value(const std::string& option, const std::string& value,
                         const std::string& wanted) {
    throw std::invalid_argument("invalid value '" + value + "' for option '" + option +
                                "': " + wanted);
}
