#pragma once
// The command line of one zmap command: its positional arguments and options, checked against
// the options the command knows.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct CommandOption {
    std::string name; // with its dashes: "--width", "-o"
    bool takes_value = false;
};

struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values; // options with a value; the last one given wins
    std::vector<std::string> flags;            // options without a value, as given
    std::vector<std::pair<std::string, std::string>> given; // options with a value, in order

    bool has_flag(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
    std::string value_or(const std::string& name, const std::string& fallback) const;
    // Every value of a repeatable option, in the order given.
    std::vector<std::string> all_values(const std::string& name) const;
};

// Splits `args` (the words after the command name). An option's value is the next word, whatever
// it looks like, so "--width -5" passes -5; "--name=X" is accepted too. After "--" every word
// is positional. Throws std::invalid_argument for an unknown option or a missing value.
ParsedArgs parse_args(const std::vector<std::string>& args,
                      const std::vector<CommandOption>& options);
