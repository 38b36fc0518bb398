// Two names for one file, and the refusal of an output that is one of a command's inputs.
#include "system/same_file.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

using test_support::TempDir;
using test_support::write_file;

namespace {

// Builds several names for one file in a temporary directory and checks that same_file matches
// them by identity, not by spelling or content, even where the file does not exist yet. The second
// test checks that refuse_output_over_input throws when the output is one of the inputs, and lets
// a new output through.
TEST(SameFile, FindsOneFileUnderEveryNameAndTellsOthersApart) {
    TempDir dir;
    write_file(dir / "keep.map", "map");
    // Same bytes as keep.map, so a comparison by content would fail the copy case.
    write_file(dir / "other.map", "map");
    std::filesystem::create_directory(dir / "sub");
    // A relative target resolves from the link's own directory, so this reaches keep.map whatever
    // the working directory is.
    std::filesystem::create_symlink("keep.map", dir / "link.map");
    std::filesystem::create_hard_link(dir / "keep.map", dir / "hard.map");
    // The link leads back to the directory holding it, so again/new.png and new.png are one place
    // before either exists.
    std::filesystem::create_directory_symlink(dir.path(), dir / "again");
    std::filesystem::create_symlink("nowhere.map", dir / "dangling.map");
    struct Case {
        const char* name;
        std::string a;
        std::string b;
        bool same;
    };
    const Case cases[] = {
        {"the same spelling", dir / "keep.map", dir / "keep.map", true},
        {"another path", dir / "keep.map", dir / "sub/../keep.map", true},
        {"a symbolic link", dir / "link.map", dir / "keep.map", true},
        {"a hard link", dir / "hard.map", dir / "keep.map", true},
        {"through a linked directory", dir / "again/keep.map", dir / "keep.map", true},
        {"a new file in a directory of two names", dir / "again/new.png", dir / "new.png", true},
        {"a new file beside the input", dir / "new.png", dir / "keep.map", false},
        {"a dangling link and the input", dir / "dangling.map", dir / "keep.map", false},
        {"a copy with the same bytes", dir / "other.map", dir / "keep.map", false},
        {"the directory and a file in it", dir / "sub", dir / "keep.map", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(same_file(c.a, c.b), c.same);
        // The answer must not depend on the order of the arguments.
        EXPECT_EQ(same_file(c.b, c.a), c.same);
    }
}

TEST(SameFile, TheRefusalNamesTheOutputAndTheInputItMeets) {
    TempDir dir;
    write_file(dir / "keep.map", "map");
    write_file(dir / "theirs.map", "map");
    // The output shares its file with the second input, so the check must look past keep.map and
    // name theirs.map.
    std::filesystem::create_hard_link(dir / "theirs.map", dir / "out.map");
    EXPECT_NO_THROW(refuse_output_over_input(dir / "new.map", {dir / "keep.map"}));
    EXPECT_NO_THROW(refuse_output_over_input(dir / "new.map", {}));
    try {
        refuse_output_over_input(dir / "out.map", {dir / "keep.map", dir / "theirs.map"});
        // Reached only when nothing was thrown; without it a missing refusal would pass.
        ADD_FAILURE() << "no refusal";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "output " + (dir / "out.map") +
                                             " is the same file as input " + (dir / "theirs.map") +
                                             ": name another output");
    }
}

} // namespace
