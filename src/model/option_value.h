#pragma once
// What the command line's readers of option values share: a whole number written as nothing
// else, and the one form of a refusal, which names the value, the option and what it takes.

#include <optional>
#include <string>
#include <string_view>

// A whole decimal number and nothing else (a leading "-" its only sign; no blank, no fraction),
// or nothing.
std::optional<long long> whole_number(std::string_view text);

// Throws std::invalid_argument "invalid value 'VALUE' for option 'OPTION': WANTED".
[[noreturn]] void refuse_option_value(const std::string& option, const std::string& value,
                                      const std::string& wanted);
