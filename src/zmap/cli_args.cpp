/*
 * Sorts the words of a command line into positional arguments, flags and options with values, in
 * one pass from left to right. Each valued option is stored twice: in `values`, where a later one
 * replaces an earlier, and in `given`, which keeps them all for all_values.
 */
#include "zmap/cli_args.h"

#include <algorithm>
#include <stdexcept>

bool ParsedArgs::has_flag(const std::string& name) const {
    return std::find(flags.begin(), flags.end(), name) != flags.end();
}

std::optional<std::string> ParsedArgs::value(const std::string& name) const {
    const auto found = values.find(name);
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The fallback stands in only for an option that was not given; "--name=" yields an empty string.
std::string ParsedArgs::value_or(const std::string& name, const std::string& fallback) const {
    return value(name).value_or(fallback);
}

std::vector<std::string> ParsedArgs::all_values(const std::string& name) const {
    std::vector<std::string> found;
    for (const auto& [option, text] : given) {
        if (option == name) {
            found.push_back(text);
        }
    }
    return found;
}

namespace {

// Points into `options`, so it is valid only as long as that vector.
const CommandOption* find_option(const std::vector<CommandOption>& options,
                                 const std::string& name) {
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const CommandOption& o) { return o.name == name; });
    return found == options.end() ? nullptr : &*found;
}

} // namespace

ParsedArgs parse_args(const std::vector<std::string>& args,
                      const std::vector<CommandOption>& options) {
    ParsedArgs parsed;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // A lone "-" is a word like any other (standard output for "-o -", or a file name).
        if (options_ended || word.size() < 2 || word[0] != '-') {
            parsed.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        std::string name = word;
        std::optional<std::string> inline_value;
        // Only words with two dashes are split, at the first '=': "--name=a=b" gives "a=b", while
        // "-o=x" is looked up whole.
        if (const auto equals = word.find('='); word.starts_with("--") && equals != word.npos) {
            name = word.substr(0, equals);
            inline_value = word.substr(equals + 1);
        }
        const CommandOption* option = find_option(options, name);
        if (option == nullptr) {
            throw std::invalid_argument("unknown option '" + name + "'");
        }
        if (!option->takes_value) {
            // "--flag=" is refused too, since an empty inline value is still a value.
            if (inline_value) {
                throw std::invalid_argument("option '" + name + "' takes no value");
            }
            parsed.flags.push_back(name);
            continue;
        }
        if (!inline_value) {
            if (i + 1 == args.size()) {
                throw std::invalid_argument("option '" + name + "' needs a value");
            }
            // Advancing `i` keeps the value from being read again as a word of its own; even "--"
            // is taken here without ending the options.
            inline_value = args[++i];
        }
        parsed.values[name] = *inline_value;
        parsed.given.emplace_back(name, *inline_value);
    }
    return parsed;
}
