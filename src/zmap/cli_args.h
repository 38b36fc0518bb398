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

// What a positional argument of a command names, as to the maps the command reads. A map file
// longer than 650,041 bytes is read as the editor reads it, the rest ignored; for a `noted_map`,
// and for the map of each region of a `noted_world`, the command says so on standard error
// ("zmap: FILE: N bytes after the map are ignored"). `other` is any other word: a file the
// command writes, a name, an action.
enum class Positional { other, map, noted_map, world, noted_world };

struct ParsedArgs {
    std::vector<std::string> positional;
    // What each of `positional` names, as the command's row says (zmap_main gives it).
    std::vector<Positional> kinds;
    // How the maps of the regions of the command's world file are read, WORLD's or that of
    // --world in place of MAP: `map` or `noted_map`; `other` when the command reads no world.
    Positional region_maps = Positional::other;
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
