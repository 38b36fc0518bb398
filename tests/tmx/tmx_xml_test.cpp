// The reading of a TMX file as XML: what refuses a hostile or malformed file before or while
// its tree is built, and the file and line that every message names.

#include "tmx_fixtures.h"
#include "tmx_import_fixtures.h"

#include "support/zmap_fixtures.h"
#include "tmx/xml_text_check.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace zmap_test;

// A DTD, entities and markup beyond any map: refused before anything is expanded.
TEST(TmxXml, RefusesHostileMarkup) {
    const std::vector<RefusalCase> cases = {
        {"DOCTYPE with an entity",
         [](pugi::xml_node root) {
             root.parent().prepend_child(pugi::node_doctype).set_value("map [<!ENTITY n \"N\">]");
             set_property(root, "name", "&n;");
         },
         "a DOCTYPE is refused: no DTD is read and no entity expanded"},
        {"DOCTYPE of a billion laughs",
         [](pugi::xml_node root) {
             std::string dtd = "map [<!ENTITY a0 \"ha\">";
             for (int i = 1; i <= 9; ++i) {
                 dtd += "<!ENTITY a" + std::to_string(i) + " \"";
                 for (int k = 0; k < 10; ++k) {
                     dtd += "&a" + std::to_string(i - 1) + ";";
                 }
                 dtd += "\">";
             }
             root.parent().prepend_child(pugi::node_doctype).set_value((dtd + "]").c_str());
             set_property(root, "name", "&a9;");
         },
         "a DOCTYPE is refused: no DTD is read and no entity expanded"},
        {"more attributes than any map needs",
         [](pugi::xml_node root) {
             set_property(root, "name", std::string(1'200'001, '=').c_str());
         },
         "more than 1200000 attributes, more than any map of 100 x 100 cells needs"},
        {"more tags than any map needs",
         [](pugi::xml_node root) {
             for (int i = 0; i < 400'000; ++i) {
                 root.append_child(pugi::node_comment);
             }
         },
         "more than 400000 tags, more than any map of 100 x 100 cells needs"},
        {"DOCTYPE with an external entity",
         [](pugi::xml_node root) {
             root.parent()
                 .prepend_child(pugi::node_doctype)
                 .set_value("map [<!ENTITY x SYSTEM \"/etc/passwd\">]");
         },
         "a DOCTYPE is refused: no DTD is read and no entity expanded"},
    };
    expect_refusals(exported(startup_map()), cases);
}

// What pugixml would take but other XML readers refuse or read otherwise, and a JSON map,
// each named as what it is, with the line.
TEST(TmxXml, RefusesTextsOtherReadersRefuseAndNamesWhatTheyAre) {
    const TmxFiles files = exported(startup_map());
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = files.tmx;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::string map_end = "</map>\n";
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"a JSON map", "\n  {\"compressionlevel\": -1, \"height\": 10}",
         "m.tmx:2: this is a JSON file (as Tiled saves .tmj, .tsj and .json), and TMX is read: in "
         "Tiled, save it with File > Save As as a Tiled map (*.tmx)"},
        {"declared ISO-8859-1", replaced("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\""),
         "m.tmx:1: the file is declared \"ISO-8859-1\", and TMX is read in UTF-8 only, as Tiled "
         "writes it"},
        {"no UTF-8", replaced("value=\"Untitled\"", "value=\"Caf\xe9\""),
         "m.tmx:4: the byte 0xE9 is no UTF-8: the file is not UTF-8, as Tiled writes it"},
        {"a surrogate in UTF-8", replaced("value=\"Untitled\"", "value=\"\xed\xa0\x80\""),
         "m.tmx:4: the byte 0xED is no UTF-8: the file is not UTF-8, as Tiled writes it"},
        {"a second map", files.tmx + "<map/>\n",
         "m.tmx:" + std::to_string(std::count(files.tmx.begin(), files.tmx.end(), '\n') + 1) +
             ": a second element <map> after <map>: an XML file has one root element"},
        {"an undeclared entity", replaced("value=\"Untitled\"", "value=\"Un&nbsp;titled\""),
         "m.tmx:4: the entity \"&nbsp;\" is declared nowhere: XML knows only &amp; &lt; &gt; "
         "&quot; &apos; and character references such as &#160;"},
        {"a bare ampersand", replaced("value=\"Untitled\"", "value=\"A & B\""),
         "m.tmx:4: a '&' that starts no reference: write it as \"&amp;\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal({c.text, files.tsx}), c.message);
    }
    // References XML defines, and an ampersand in a comment or CDATA, are read.
    const std::string fine =
        replaced("value=\"Untitled\"", "value=\"&lt;&#65;&#x42;&amp;&quot;&apos;&gt;\"") +
        "<!-- & -->\n";
    EXPECT_EQ(refusal({fine, files.tsx}), "");
    EXPECT_EQ(imported({fine, files.tsx})->map_name.view(), "<AB&\"'>");
}

// The '&' that no section hides, at its offset: comments, CDATA sections and processing
// instructions hide what they hold up to their closing mark, one never closed hides nothing.
TEST(TmxXml, AnAmpersandCountsOutsideCommentsCdataAndInstructionsOnly) {
    const struct {
        const char* text;
        std::optional<std::size_t> offset; // of the '&' refused, or none
    } cases[] = {
        {"<a>&amp;&#1;&#x1F;</a>", std::nullopt},
        {"<a>&b;</a>", 3},
        {"<!-- & --><a/>", std::nullopt},
        {"<![CDATA[ &x; ]]><a/>", std::nullopt},
        {"<?pi & ?><a/>", std::nullopt},
        {"<!-- & --><a>&</a>", 13},
        {"<!-- & -><a>&</a>", 5},         // never closed: its '&' counts
        {"<!-- <![CDATA[ --> & ]]>", 19}, // a comment ends at its own mark
        {"<a><!DOCTYPE & ><b/></a>", 13}, // a declaration hides nothing
        {"<<?<!--?>&", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<TextProblem> found = undefined_reference(c.text);
        ASSERT_EQ(found.has_value(), c.offset.has_value());
        if (found) {
            EXPECT_EQ(found->offset, *c.offset);
        }
    }
}

TEST(TmxXml, MessagesNameTheLineAndTheFile) {
    TmxFiles files = exported(startup_map());
    files.tmx = "<?xml version=\"1.0\"?>\n<map>\n <broken>\n</map>\n";
    // The mismatch shows at the end tag that does not fit.
    EXPECT_EQ(refusal(files), "m.tmx:4: XML error: Start-end tags mismatch");

    files = edited(exported(startup_map()), [](pugi::xml_node root) {
        set_property(object_at(root, 1, 2), "passable", "x");
    });
    std::istringstream lines(files.tmx);
    std::string line;
    int number = 0;
    int found = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (line.find("\"passable\" type=\"int\" value=\"x\"") != line.npos) {
            found = number;
        }
    }
    EXPECT_EQ(refusal(files), "m.tmx:" + std::to_string(found) +
                                  ": object \"11\" of cell (1, 2): property \"passable\" is "
                                  "\"x\", not a whole number in 0..255");

    files = exported(startup_map());
    files.tsx = "<tileset>\n<tile id=\"a\"><image/></tile></tileset>";
    EXPECT_EQ(refusal(files), "t.tsx:2: <tile> id \"a\" is no whole number in 0..2147483647");
}
