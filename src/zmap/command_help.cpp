/*
 * Picks the text that "zmap help" prints: the overview, one command's help, or the usage lines of
 * a group. help_text keeps no list of commands itself; it looks the words up with find_command and
 * group_commands and returns the help strings their table rows point to. It only returns text or
 * throws, so printing is up to the caller.
 */
#include "zmap/command_help.h"

#include "zmap/command_table.h"

#include <stdexcept>
#include <string_view>

// The extern declaration in the header gives this const array external linkage; without that
// include it would be private to this file and its other users would not link.
const char kOverview[] =
    "Usage: zmap COMMAND [ARGUMENTS]\n"
    "\n"
    "Works on MapEditor's .map files with the editor's own operations.\n"
    "\n"
    "Commands:\n"
    "  new OUT.map             make a new map as the new-map dialog's \"Create\" does\n"
    "  template MAP TERRAIN    lay a terrain template over the map, in place\n"
    "  number MAP              renumber the location IDs (\"Start!\"), in place\n"
    "  sql MAP                 write the SQL location script\n"
    "  render MAP OUT.png      draw the whole map as one picture\n"
    "  check MAP               list what would go wrong in the game's table or map\n"
    "  info MAP                show the name, the size and what the map holds\n"
    "  diff OLD.map NEW.map    show what differs between two maps, cell by cell\n"
    "  dump MAP                print the whole map as text, one line a cell\n"
    "  merge BASE OURS THEIRS  merge two changed versions of a map (for git merge)\n"
    "  copy FROM.map TO.map    copy a region of cells from one map into another\n"
    "  resize MAP              set the size of the used area, keeping every cell\n"
    "  rename MAP NAME         set the map's name\n"
    "  db push MAP             load the map's locations into the game's database\n"
    "  db diff MAP             show what 'db push' would change in the database\n"
    "  world check WORLD       check every region of a world file and the world\n"
    "  world info WORLD        show each region's map, place and range of IDs\n"
    "  tmx export MAP OUT.tmx  write the map for the tile-map editor Tiled\n"
    "  tmx import TMX OUT.map  read a map saved by Tiled back into a .map file\n"
    "  tiled setup             let Tiled open and save .map files (its extension)\n"
    "  world tiled WORLD OUT.world\n"
    "                          write a world of regions as Tiled's world file\n"
    "  help [COMMAND]          print the help of a command, or this overview\n"
    "\n"
    "new refuses an OUT.map that exists unless --force is given; sql, render, tmx\n"
    "export, tmx import and diff --png replace the file they write, but refuse one\n"
    "they read, by any name; template, number, resize and rename change MAP in\n"
    "place, copy changes TO.map and merge OURS (or OUT with -o); the other commands\n"
    "change no file.\n"
    "\n"
    "Run 'zmap help COMMAND' or 'zmap COMMAND --help' for the options of a command.\n"
    "Errors are reported as one line on standard error with exit status 2.\n";

namespace {

const char kHelpHelp[] =
    "Usage: zmap help [COMMAND...]\n"
    "\n"
    "Prints the help of COMMAND, as 'zmap COMMAND --help' does, or for a group of\n"
    "commands such as tmx the usage lines of its commands; without COMMAND, the\n"
    "overview of all commands, as 'zmap --help' does.\n";

} // namespace

// What "zmap help WORDS" prints: the overview, the help of the command that WORDS name (the
// first word alone where that is the command, as "db push" is "db"), the usage lines of a
// group's commands, or its own help ("help --help", "help help"). Throws
// std::invalid_argument for words that name none.
std::string help_text(const std::vector<std::string>& words) {
    // This return also guards the reads of words[0] below, which need at least one word.
    if (words.empty()) {
        return kOverview;
    }
    // Tested before any lookup, so "help sql --help" prints the help of help, not of sql. "help"
    // has no row in the table and would otherwise end as an unknown command.
    if (asks_for_help(words) || words[0] == "help") {
        return kHelpHelp;
    }
    std::string name = words[0];
    for (std::size_t i = 1; i < words.size(); ++i) {
        name += " " + words[i];
    }
    // The joined name goes first, so {"tmx", "export"} finds "tmx export"; {"db", "push"} finds
    // nothing and falls back to "db". The fallback ignores the further words.
    for (const std::string& candidate : {name, words[0]}) {
        if (const Command* command = find_command(candidate)) {
            return command->help;
        }
    }
    const std::vector<const Command*> group = group_commands(words[0]);
    // A group is accepted only as a single word: {"tmx"} passes, while {"tmx", "foo"} throws with
    // "tmx foo" in the message.
    if (words.size() > 1 || group.empty()) {
        throw std::invalid_argument("unknown command '" + name + "' (see 'zmap --help')");
    }
    std::string text;
    for (const Command* command : group) {
        const std::string_view help = command->help;
        // The + 1 keeps the newline, so each help needs a newline after its first line.
        const std::string_view usage = help.substr(0, help.find('\n') + 1);
        // Later lines swap the six characters of "Usage:" for six spaces, which puts every "zmap"
        // in the same column.
        text += text.empty() ? std::string(usage) : "      " + std::string(usage.substr(6));
    }
    return text + "\nRun 'zmap help " + words[0] + " COMMAND' for one of them.\n";
}
