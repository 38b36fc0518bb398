// The command table as zmap reads it. Which program runs a command line: the picture commands in
// zmap-qt, the database commands in zmap-db, help and whatever zmap refuses in zmap itself.

#include "zmap/command_help.h"
#include "zmap/command_table.h"
#include "zmap/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

TEST(CommandRouting, EachCommandLineGoesToTheProgramThatRunsIt) {
    struct Case {
        std::vector<std::string> args;
        Program program;
    } cases[] = {
        {{}, Program::Zmap},
        {{"--help"}, Program::Zmap},
        {{"--version"}, Program::Zmap},
        {{"help", "render"}, Program::Zmap},
        {{"new", "a.map"}, Program::Zmap},
        {{"sql", "a.map"}, Program::Zmap},
        {{"sql", "--world", "w.world"}, Program::Zmap},
        {{"info", "a.map"}, Program::Zmap},
        {{"render", "a.map", "a.png"}, Program::ZmapQt},
        {{"render", "--world", "w.world", "a.png"}, Program::ZmapQt},
        {{"render", "--help"}, Program::Zmap},
        {{"check", "a.map"}, Program::ZmapQt},
        {{"diff", "a.map", "b.map"}, Program::Zmap},
        {{"diff", "a.map", "b.map", "--png", "d.png"}, Program::ZmapQt},
        {{"diff", "a.map", "b.map", "--png=d.png"}, Program::ZmapQt},
        {{"diff", "a.map", "--", "--png"}, Program::Zmap},
        {{"diff", "a.map", "b.map", "--png", "d.png", "--help"}, Program::Zmap},
        {{"diff", "a.map", "b.map", "--bogus", "--png", "d.png"}, Program::Zmap},
        {{"tmx", "export", "a.map", "a.tmx"}, Program::ZmapQt},
        {{"tmx", "import", "a.tmx", "a.map"}, Program::Zmap},
        {{"tmx", "--help"}, Program::Zmap},
        {{"tmx", "export", "--help"}, Program::Zmap},
        {{"db", "push", "a.map"}, Program::ZmapDb},
        {{"db", "push", "a.map", "--ids", "1-9"}, Program::ZmapDb},
        {{"db", "diff", "--world", "w.world"}, Program::ZmapDb},
        {{"db", "--help"}, Program::Zmap},
        {{"world", "check", "w.world"}, Program::ZmapQt},
        {{"world", "info", "w.world"}, Program::Zmap},
        {{"world", "tiled", "w.world", "w.tiled"}, Program::Zmap},
        {{"tiled", "setup"}, Program::Zmap},
        {{"frobnicate"}, Program::Zmap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(program_for(c.args), c.program);
    }
}

// The overview lists what the table holds, no more and no less: the manual page and the
// completion take their commands from the overview.
TEST(CommandTable, TheOverviewListsEveryCommandOfTheTableAndNoOther) {
    std::set<std::string> listed;
    std::istringstream overview{std::string(kOverview)};
    std::string line;
    bool listing = false;
    while (std::getline(overview, line)) {
        if (line == "Commands:") {
            listing = true;
        } else if (listing && line.empty()) {
            break;
        } else if (listing && line.starts_with("  ") && std::islower(line[2])) {
            // The entry's first column: the name and the arguments.
            std::istringstream words(line.substr(2, line.find("  ", 2) - 2));
            std::string name, word;
            while (words >> word && std::all_of(word.begin(), word.end(), [](char c) {
                       return std::islower(static_cast<unsigned char>(c)) || c == '-';
                   })) {
                name += (name.empty() ? "" : " ") + word;
            }
            // "db push" and "db diff" are forms of the one command "db".
            listed.insert(find_command(name) || name == "help" ? name
                                                               : name.substr(0, name.find(' ')));
        }
    }
    std::set<std::string> table = {"help"};
    for (const Command& command : commands()) {
        table.insert(command.name);
    }
    EXPECT_EQ(listed, table);
}
