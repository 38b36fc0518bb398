// The splitting of a command's words into options and positional arguments.

#include "zmap/cli_args.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The flag tells whether the option takes a value, and so whether the word after it belongs to it.
const std::vector<CommandOption> kOptions = {{"--width", true}, {"--grid", false}, {"-o", true}};

} // namespace

TEST(ZmapArgs, ValuesFlagsAndPositionals) {
    // The word after an option that needs a value is taken whatever it looks like, so "-5" and "-"
    // become values, not options. A value may also be joined with "=".
    const ParsedArgs args =
        parse_args({"a.map", "--width", "-5", "--grid", "-o", "-", "--width=12", "b"}, kOptions);
    EXPECT_EQ(args.positional, (std::vector<std::string>{"a.map", "b"}));
    EXPECT_EQ(args.value("--width"), "12"); // the last one wins
    EXPECT_EQ(args.value("-o"), "-");
    EXPECT_TRUE(args.has_flag("--grid"));
    EXPECT_EQ(args.value_or("--name", "Untitled"), "Untitled");
}

TEST(ZmapArgs, DoubleDashEndsTheOptions) {
    // The first "--" is dropped, and what follows is positional even if it matches a known option.
    const ParsedArgs args = parse_args({"--", "--grid", "-"}, kOptions);
    EXPECT_EQ(args.positional, (std::vector<std::string>{"--grid", "-"}));
    EXPECT_FALSE(args.has_flag("--grid"));
}

TEST(ZmapArgs, Refusals) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The three ways to fail: a name not in the table, a value missing at the end of the words,
    // and a value given to a flag.
    const std::vector<Case> cases = {
        {{"--height", "10"}, "unknown option '--height'"},
        {{"--width"}, "option '--width' needs a value"},
        {{"--grid=1"}, "option '--grid' takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(
            test_support::error_text<std::invalid_argument>([&] { parse_args(c.args, kOptions); }),
            c.message);
    }
}
