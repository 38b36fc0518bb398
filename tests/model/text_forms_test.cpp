// How a map's texts are printed for people and programs.

#include "model/text_forms.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(QuotedText, EscapesWhatCannotBeShownAndKeepsTextsApart) {
    struct Case {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"", "\"\""},
        {"Wilderness", "\"Wilderness\""},
        {"a\\b\"c", "\"a\\\\b\\\"c\""},
        {std::string("\r\n\0\t\x1a\x7f", 6), "\"\\x0d\\x0a\\x00\\x09\\x1a\\x7f\""},
        {"\xCF\xF3\xF1\xF2\xFB\xED\xFF", "\"Пустыня\""},
        {"\x98\x88", "\"\\x98€\""},
        {"\\x41", "\"\\\\x41\""}, // the characters \x41, not the byte 0x41
    };
    std::set<std::string> forms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(quoted_text(c.bytes), c.shown);
        forms.insert(quoted_text(c.bytes));
    }
    EXPECT_EQ(forms.size(), std::size(cases));
}
