// Which zmap program runs a command line, as the command table says: the picture commands in
// zmap-qt, the database commands in zmap-db, help and whatever zmap refuses in zmap itself.

#include "zmap/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The choice rests on the arguments alone; none of the files named exists. A request for help goes
// to zmap wherever it stands, even after a complete picture command, and so does an unknown option
// such as --bogus. One command may be split: diff needs zmap-qt only with --png, in either
// spelling, and tmx only for export. After -- the word --png is a file name and no longer an
// option, so that line stays with zmap.
TEST(CommandRouting, EachCommandLineGoesToTheProgramThatRunsIt) {
    struct Case {
        // The words after the program's name; an empty list is zmap run without arguments.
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
        // Many rows differ in one word, so a failure prints the whole argument list to show which
        // row it was.
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(program_for(c.args), c.program);
    }
}
