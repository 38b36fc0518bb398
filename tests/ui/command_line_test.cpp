// The editor's command line and its icon.

#include "ui/editor_application.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <vector>

// Feeds read_editor_arguments one command line after another and compares the map path and error
// text it returns, then checks the window icon that the running application carries. A lone "--"
// ends the options, so {"--", "--"} names a map called "--". An unknown option is reported in
// place of a map, even when a map's name came before it.
TEST(EditorCommandLine, NothingOrOneMapFile) {
    const struct {
        std::vector<const char*> words; // after the program's name
        std::optional<std::string> map;
        std::string error;
    } cases[] = {
        {{}, std::nullopt, ""},
        {{"north.map"}, "north.map", ""},
        {{"/home/me/Карта.map"}, "/home/me/Карта.map", ""},
        {{"--", "-odd.map"}, "-odd.map", ""},
        {{"--", "--"}, "--", ""},
        {{"./-odd.map"}, "./-odd.map", ""},
        {{"-reverse"}, std::nullopt, "unknown option -reverse"},
        {{"north.map", "-style", "windows"}, std::nullopt, "unknown option -style"},
        {{"--help"}, std::nullopt, "unknown option --help"},
        {{"a.map", "b.map"}, std::nullopt, "one map file at most"},
        {{"--", "a.map", "-b.map"}, std::nullopt, "one map file at most"},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv = {const_cast<char*>("MapEditor")};
        for (const char* word : c.words)
            argv.push_back(const_cast<char*>(word));
        // The vector has no terminating null pointer, so the count is the only bound that the
        // callee gets.
        const EditorArguments got =
            read_editor_arguments(static_cast<int>(argv.size()), argv.data());
        // The first row has no words, and words[0] of an empty vector must not be read.
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
        EXPECT_EQ(got.map, c.map);
        EXPECT_EQ(got.error, c.error);
    }
}

TEST(EditorIcon, DrawnIconsAreBuiltInAtTheSizesAWindowManagerDraws) {
    // No icon theme of the test's machine holds the program's icon, so this is the fallback.
    const QIcon icon = application_icon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 24, 32, 48, 64}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QImage picture = icon.pixmap(size, size).toImage();
        EXPECT_EQ(picture.size(), QSize(size, size));
        EXPECT_TRUE(picture.hasAlphaChannel());
    }
    // The window system gets every size the icon holds, each decoded: none larger than these.
    EXPECT_EQ(icon.availableSizes().size(), 5);
}
